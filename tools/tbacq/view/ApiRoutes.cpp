#include "tbacq/view/ApiRoutes.h"

#include "tbacq/view/ApiRequest.h"
#include "tbacq/view/ViewApi.h"
#include "tbacq/view/WebAssets.h"

namespace tbacq {
namespace {

namespace http = boost::beast::http;

constexpr const char *kCameraPrefix = "/api/camera/";

bool Matches(const ApiRoute &route, const std::string &path) {
  switch (route.match) {
    case ApiRoute::Match::kAsset:
      return FindWebAsset(path) != nullptr;
    case ApiRoute::Match::kExact:
      return path == route.path;
    case ApiRoute::Match::kPrefix:
      return path.rfind(route.path, 0) == 0;
  }
  return false;
}

// "3" of "/api/camera/3/state", and "/api/state"; throws 404 for an ID that
// names no slot.
RouteMatch CameraPath(const std::string &path) {
  const size_t start = std::string(kCameraPrefix).size();
  const size_t slash = path.find('/', start);
  const std::string id = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  bool number = !id.empty() && id.size() <= 2 && (id.size() == 1 || id[0] != '0');
  for (char c : id) number = number && c >= '0' && c <= '9';
  if (!number || std::stoi(id) >= kMostCameras)
    throw ApiError{http::status::not_found,
                   "no camera '" + id + "': cameras are numbered 0 to " + std::to_string(kMostCameras - 1),
                   {}};
  if (slash == std::string::npos) throw ApiError{http::status::not_found, "no such page or API: " + path, {}};
  return {nullptr, id, "/api/" + path.substr(slash + 1)};
}

}  // namespace

const std::vector<ApiRoute> &ApiRoutes() {
  using Match = ApiRoute::Match;
  constexpr bool kCamera = true;
  static const std::vector<ApiRoute> routes = {
      {Match::kAsset, "", http::verb::get, &ViewApi::Asset},
      {Match::kExact, "/favicon.ico", http::verb::get, &ViewApi::Favicon},
      {Match::kExact, "/api/cameras", http::verb::get, &ViewApi::Cameras},
      {Match::kExact, "/api/open_options", http::verb::get, &ViewApi::OpenOptionList},
      {Match::kExact, "/api/open_cameras", http::verb::get, &ViewApi::OpenCameras},
      {Match::kExact, "/api/open", http::verb::post, &ViewApi::PostOpen, kCamera},
      {Match::kExact, "/api/close", http::verb::post, &ViewApi::PostClose, kCamera},
      {Match::kExact, "/api/state", http::verb::get, &ViewApi::State, kCamera},
      {Match::kExact, "/api/catalogue", http::verb::get, &ViewApi::Catalogue, kCamera},
      {Match::kPrefix, "/api/param/", http::verb::get, &ViewApi::GetParam, kCamera},
      {Match::kPrefix, "/api/param/", http::verb::put, &ViewApi::PutParam, kCamera},
      {Match::kExact, "/api/frame", http::verb::get, &ViewApi::FrameImage, kCamera},
      {Match::kExact, "/api/live", http::verb::get, &ViewApi::Live, kCamera},
      {Match::kExact, "/api/pixel", http::verb::get, &ViewApi::Pixel, kCamera},
      {Match::kExact, "/api/stats", http::verb::get, &ViewApi::Stats, kCamera},
      {Match::kExact, "/api/code", http::verb::get, &ViewApi::Code, kCamera},
      {Match::kExact, "/api/record", http::verb::get, &ViewApi::RecordStatus, kCamera},
      {Match::kExact, "/api/record", http::verb::post, &ViewApi::PostRecord, kCamera},
      {Match::kExact, "/api/record/stop", http::verb::post, &ViewApi::PostRecordStop, kCamera},
  };
  return routes;
}

RouteMatch FindRoute(const std::string &path, http::verb method) {
  const http::verb wanted = method == http::verb::head ? http::verb::get : method;
  const bool camera_path = path.rfind(kCameraPrefix, 0) == 0;
  RouteMatch match = camera_path ? CameraPath(path) : RouteMatch{nullptr, "0", path};
  std::string allowed;
  for (const ApiRoute &route : ApiRoutes()) {
    if ((camera_path && !route.per_camera) || !Matches(route, match.path)) continue;
    if (route.method == wanted) {
      match.route = &route;
      return match;
    }
    allowed += std::string(allowed.empty() ? "" : ", ") + std::string(http::to_string(route.method));
  }
  if (allowed.empty()) throw ApiError{http::status::not_found, "no such page or API: " + path, {}};
  throw ApiError{http::status::method_not_allowed,
                 std::string(http::to_string(method)) + " is not allowed on " + path + " (" + allowed + " is)",
                 {}};
}

}  // namespace tbacq
