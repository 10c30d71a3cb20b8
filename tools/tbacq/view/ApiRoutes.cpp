#include "tbacq/view/ApiRoutes.h"

#include "tbacq/view/ApiRequest.h"
#include "tbacq/view/ViewApi.h"
#include "tbacq/view/WebAssets.h"

namespace tbacq {
namespace {

namespace http = boost::beast::http;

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

}  // namespace

const std::vector<ApiRoute> &ApiRoutes() {
  using Match = ApiRoute::Match;
  static const std::vector<ApiRoute> routes = {
      {Match::kAsset, "", http::verb::get, &ViewApi::Asset},
      {Match::kExact, "/favicon.ico", http::verb::get, &ViewApi::Favicon},
      {Match::kExact, "/api/cameras", http::verb::get, &ViewApi::Cameras},
      {Match::kExact, "/api/open_options", http::verb::get, &ViewApi::OpenOptionList},
      {Match::kExact, "/api/open", http::verb::post, &ViewApi::PostOpen},
      {Match::kExact, "/api/close", http::verb::post, &ViewApi::PostClose},
      {Match::kExact, "/api/state", http::verb::get, &ViewApi::State},
      {Match::kExact, "/api/catalogue", http::verb::get, &ViewApi::Catalogue},
      {Match::kPrefix, "/api/param/", http::verb::get, &ViewApi::GetParam},
      {Match::kPrefix, "/api/param/", http::verb::put, &ViewApi::PutParam},
      {Match::kExact, "/api/frame", http::verb::get, &ViewApi::FrameImage},
      {Match::kExact, "/api/pixel", http::verb::get, &ViewApi::Pixel},
      {Match::kExact, "/api/stats", http::verb::get, &ViewApi::Stats},
      {Match::kExact, "/api/code", http::verb::get, &ViewApi::Code},
  };
  return routes;
}

const ApiRoute &FindRoute(const std::string &path, http::verb method) {
  const http::verb wanted = method == http::verb::head ? http::verb::get : method;
  std::string allowed;
  for (const ApiRoute &route : ApiRoutes()) {
    if (!Matches(route, path)) continue;
    if (route.method == wanted) return route;
    allowed += std::string(allowed.empty() ? "" : ", ") + std::string(http::to_string(route.method));
  }
  if (allowed.empty()) throw ApiError{http::status::not_found, "no such page or API: " + path, {}};
  throw ApiError{http::status::method_not_allowed,
                 std::string(http::to_string(method)) + " is not allowed on " + path + " (" + allowed + " is)",
                 {}};
}

}  // namespace tbacq
