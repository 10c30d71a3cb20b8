// The viewer's answers: the headers every answer carries, JSON answers and
// error objects, the page's files, the token's redirect and refusal page, and
// frames. Each JSON answer is built here alone, in the shape docs/tbacq.md
// gives it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/Catalogue.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/view/ApiRequest.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/LiveCamera.h"
#include "tbacq/view/LiveRecording.h"
#include "tbacq/view/WebAssets.h"

namespace tbacq {

class Session;

// Nothing of this server is for another origin, another page's frame or a
// cache; its page loads nothing but its own files.
void SetCommonHeaders(HttpResponse &response);

HttpResponse JsonResponse(const nlohmann::json &body,
                          boost::beast::http::status status = boost::beast::http::status::ok);
// {"error": text, "code": module status or null, "meaning": text}
HttpResponse ErrorResponse(const ApiError &error);
// A file of the page; the page itself carries the run's token for the
// page's own requests.
HttpResponse AssetResponse(const WebAsset &asset, const std::string &token);
// Opening the printed address: the cookie set, and on to the page without
// the token in the address.
HttpResponse TokenRedirect(const std::string &set_cookie);
// The page without a valid token: a message that names what to do, nothing else.
HttpResponse TokenRefusalPage();
HttpResponse NoContent();
// The frame as PNG, with its number and format in X-Frame-* headers.
HttpResponse FrameResponse(const Frame &frame);
// A live image of the frame (LiveImage.h: the TBLF header, then the samples),
// with the frame's X-Frame-* headers and the region it shows in X-Live-Region
// ("X,Y,W,H" of the frame).
HttpResponse LiveResponse(const Frame &frame, const ImageRegion &region, const std::vector<uint8_t> &live);

nlohmann::json ValueJson(Session &session, const halcon::Value &value);
// null for none, the value for one, a list for several.
nlohmann::json ValuesJson(Session &session, const std::vector<halcon::Value> &values);

// The open camera `id`: what it was opened with, and the size and channels of
// the images it delivers (of the newest frame, once there is one).
nlohmann::json StateJson(int id, const OpenedCamera &camera, const Frame *newest);
nlohmann::json CatalogueJson(Session &session, const std::vector<CatalogueEntry> &catalogue);
nlohmann::json StatsJson(bool open, const ViewStats &stats);
nlohmann::json PixelJson(const Frame &frame, uint32_t x, uint32_t y);
// A recording's progress and result; state "idle" for no recording yet.
nlohmann::json RecordingJson(const RecordingStatus *status);
// One open key, with the module's value list for it and its default (null
// where the module answers none).
nlohmann::json OpenOptionJson(Session &session, const OpenKey &key, const std::vector<halcon::Value> &values,
                              const halcon::Value *default_value);

}  // namespace tbacq
