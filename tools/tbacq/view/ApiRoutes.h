// The viewer's route table: each path (a file of the page, an exact path or
// a path prefix) with the method it takes and the ViewApi member that
// answers it.
#pragma once

#include <boost/beast/http/verb.hpp>
#include <memory>
#include <string>
#include <vector>

#include "tbacq/view/HttpServer.h"

namespace tbacq {

class ViewApi;

// One request on its way through the API.
struct ApiCall {
  std::shared_ptr<HttpExchange> exchange;
  std::string path;   // as sent, escapes kept
  std::string query;  // after '?'
  std::string rest;   // of a prefix route, decoded: the NAME of /api/param/NAME
};

using ApiHandler = void (ViewApi::*)(const std::shared_ptr<ApiCall> &call);

struct ApiRoute {
  enum class Match { kAsset, kExact, kPrefix };
  Match match;
  const char *path;  // "" for kAsset: any file of the page
  boost::beast::http::verb method;
  ApiHandler handle;
};

// The table, in the order routes are tried.
const std::vector<ApiRoute> &ApiRoutes();

// The route of a request (HEAD as GET); throws ApiError: 404 when no route
// has the path, 405 when none of its routes takes the method.
const ApiRoute &FindRoute(const std::string &path, boost::beast::http::verb method);

}  // namespace tbacq
