#pragma once

#include "device/Device.h"

#include "movra/xml/oxmlbasestream.h"
#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"
#include "TracedWebService.h"

#include <string>
#include <string_view>
#include <vector>

// Two numeric tools for the browser pages, answered from the request's parameters alone:
//   polyfit.xml  a weighted least-squares polynomial fit of points;
//   polySVG.xml  an SVG picture with grid lines, points and polynomial curves (SvgPicture,
//                sent by PictureReply).
// The parameters are the body when the request has one, else the raw query string, split at
// every "&" (nothing URL-decoded). Numbers are converted as whole texts.
//
// Bad parameters answer the server-error page (and an error entry in the event log); any
// other name below the service answers the not-found page.
class ToolService : public TracedWebService {
public:
    using Parts = std::vector<std::string>;

    // --- ToolService.cpp: the requests ---

    ToolService();
    ~ToolService() override;

    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override;

    // `parameters` lie in the request.
    void handleRequest(const std::string& relative, pion::net::HTTPRequestPtr& request,
                       pion::net::TCPConnectionPtr& connection, std::string_view parameters);

    // --- ToolDocuments.cpp: the fit and the numbers it reads ---

    // The `polyfit` element. Parts: the degree, then one point a part: "x,y" (sigma 1) or
    // "x,y,sigma".
    static void polyfit(movra::xml::oxmlbasestream& out, const Parts& parts);

    // The numbers of a text separated by ","; every piece, an empty one included, must
    // convert as a whole, else boost::bad_lexical_cast.
    static std::vector<int> splitValues(const std::string& text);
    static std::vector<double> splitNumbers(const std::string& text);

private:
    // Built and destroyed with the service like that of every device-bound service; this
    // service never touches it.
    Device device;
};

ToolService* pion_create_ToolService();
void pion_destroy_ToolService(ToolService* service);
