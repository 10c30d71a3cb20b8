// The viewer's route table: each path (a file of the page, an exact path or
// a path prefix) with the method it takes and the ViewApi member that
// answers it.
//
// Several cameras are open at once, each in a slot of its own numbered 0 to
// kMostCameras - 1. A camera's routes are /api/camera/ID/NAME (state, frame,
// param/shutter, ...); /api/NAME without an ID is camera 0's, as the view of
// one camera had it.
#pragma once

#include <boost/beast/http/verb.hpp>
#include <memory>
#include <string>
#include <vector>

#include "tbacq/view/HttpServer.h"

namespace tbacq {

class ViewApi;

// Cameras open at once in one view.
constexpr int kMostCameras = 8;

// One request on its way through the API.
struct ApiCall {
  std::shared_ptr<HttpExchange> exchange;
  std::string path;    // as sent, escapes kept
  std::string query;   // after '?'
  std::string rest;    // of a prefix route, decoded: the NAME of /api/param/NAME
  std::string camera;  // of a camera's route: its ID, "0" to "7"
};

using ApiHandler = void (ViewApi::*)(const std::shared_ptr<ApiCall> &call);

struct ApiRoute {
  enum class Match { kAsset, kExact, kPrefix };
  Match match;
  const char *path;  // "" for kAsset: any file of the page
  boost::beast::http::verb method;
  ApiHandler handle;
  bool per_camera = false;  // also as /api/camera/ID/..., for the camera ID
};

// The table, in the order routes are tried.
const std::vector<ApiRoute> &ApiRoutes();

struct RouteMatch {
  const ApiRoute *route = nullptr;
  std::string camera;  // of a camera's route ("0" when the path names none)
  std::string path;    // the path as the table has it: /api/camera/ID/state is /api/state
};

// The route of a request (HEAD as GET); throws ApiError: 404 when no route
// has the path (or the camera ID is not 0 to kMostCameras - 1), 405 when none
// of its routes takes the method.
RouteMatch FindRoute(const std::string &path, boost::beast::http::verb method);

}  // namespace tbacq
