#include "imaging/iocomponent/urlload.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/utils.h"
#include "platform/net/http.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tess {

namespace {

constexpr int kDefaultPorts[] = {0, 80, 443, 21};
constexpr const char* kSchemes[] = {"", "http", "https", "ftp"};
constexpr const char* kUserAgent = "Mozilla/4.*";
constexpr size_t kMaxExtension = 10;

TRDURLParts Refuse(TRDURLParts Parts, const char* Why) {
    Parts.Kind = 0;
    Parts.Error = Why;
    return Parts;
}

// A decimal port; 80 for anything else, as the address rules have it.
int PortOf(const std::string& Text) {
    if (Text.empty() || Text.size() > 5) return 80;
    int port = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return 80;
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 80;
}

} // namespace

TRDURLParts RDParseDownloadURL(const std::string& URL) {
    TRDURLParts parts;
    const int kind = RDGetURLType(URL);
    if (kind == 0) return Refuse(parts, "Not an http, https or ftp address");
    const std::string rest = URL.substr(URL.find("://") + 3);

    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return Refuse(parts, "No path after the host");
    std::string host = rest.substr(0, slash);
    parts.Path = rest.substr(slash);

    if (const size_t at = host.find('@'); at != std::string::npos) {
        const size_t colon = host.find(':');
        if (colon == std::string::npos) return Refuse(parts, "A user name without a password");
        // A ":" after the "@" belongs to the port: the user name then has no password.
        if (colon < at) {
            parts.UserName = host.substr(0, colon);
            parts.Password = host.substr(colon + 1, at - colon - 1);
        } else {
            parts.UserName = host.substr(0, at);
        }
        host = host.substr(at + 1);
    }

    // A bracketed IPv6 address holds colons of its own.
    const size_t from = host.starts_with('[') ? std::min(host.find(']'), host.size()) : 0;
    if (const size_t colon = host.find(':', from); colon != std::string::npos) {
        parts.Port = PortOf(host.substr(colon + 1));
        host.resize(colon);
    } else {
        parts.Port = kDefaultPorts[kind];
    }
    if (host.empty()) return Refuse(parts, "No host");
    parts.Host = host;
    parts.Kind = kind;
    return parts;
}

int64_t RDMostPictureFileBytes() {
    const int64_t pixels = RDGetMaxImagePixels();
    if (pixels <= 0) return 0;
    const int64_t floor = std::max<int64_t>(RDGetDataFloorBytes(), 0);
    if (pixels > (INT64_MAX - floor) / RDMostStoredBytesPerPixel) return INT64_MAX;
    return pixels * RDMostStoredBytesPerPixel + floor;
}

TRDDownloadResult RDDownload(const std::wstring& URL, TStream& Stream, const std::wstring& ProxyAddress,
                             const std::wstring& ProxyUser, const std::wstring& ProxyPassword,
                             const TRDDownloadProgress& OnProgress, TObject* Sender, const bool& Aborting,
                             int64_t MostBytes) {
    TRDDownloadResult result;
    const TRDURLParts parts = RDParseDownloadURL(UTF8Encode(URL));
    if (parts.Kind == 0) {
        result.Error = parts.Error;
        return result;
    }

    TNetRequest request;
    // A space is sent as the server expects it: the network layer takes no raw one.
    std::string path;
    for (char c : parts.Path) path += c == ' ' ? std::string("%20") : std::string(1, c);
    request.Url = std::string(kSchemes[parts.Kind]) + "://" + parts.Host + ":" + std::to_string(parts.Port) + path;
    request.UserAgent = kUserAgent;
    request.AcceptAnyStatus = true; // an error page is a body like any other
    if (!ProxyAddress.empty()) {
        request.Proxy = UTF8Encode(ProxyAddress);
        // The proxy's credentials go to the proxy only, never to the server.
        request.ProxyUserName = UTF8Encode(ProxyUser);
        request.ProxyPassword = UTF8Encode(ProxyPassword);
    } else {
        request.Direct = true;
        request.UserName = parts.UserName;
        request.Password = parts.Password;
    }
    // The percentage comes with an HTTP content length only, after every block.
    int64_t length = 0;
    // Past the bound no picture can be: a body announced larger ends at its
    // first block, one without a length as it grows past; nothing past the
    // bound is written.
    int64_t written = 0;
    bool tooLarge = false;
    request.OnProgress = [&](int64_t Received, int64_t Total) {
        if (Total > 0 && parts.Kind != rdURLFtp) length = Total;
        if (MostBytes > 0 && Total > MostBytes) tooLarge = true;
        if (tooLarge) return false;
        if (length > 0 && OnProgress) OnProgress(Sender, int(double(Received) * (100.0 / double(length))));
        return !Aborting;
    };
    const TNetResponse response = NetGet(request, [&](const char* Data, size_t Size) {
        if (MostBytes > 0 && int64_t(Size) > MostBytes - written) tooLarge = true;
        if (tooLarge || Stream.Write(Data, int64_t(Size)) != int64_t(Size)) return false;
        written += int64_t(Size);
        return !Aborting;
    });

    result.Status = response.Status;
    if (parts.Kind == rdURLFtp) {
        result.Opened = response.Success || response.Received > 0;
        std::string ext = RDExtractFileExt(parts.Path.substr(1), false);
        if (ext.size() > kMaxExtension) ext.resize(kMaxExtension);
        result.Extension = ext;
    } else {
        result.Opened = response.Status != 0;
        if (const size_t slash = response.ContentType.find('/'); slash != std::string::npos)
            result.Extension = response.ContentType.substr(slash + 1);
    }
    const bool statusOk = parts.Kind == rdURLFtp || (response.Status >= 200 && response.Status < 300);
    const bool whole = response.ContentLength < 0 || response.Received == response.ContentLength;
    result.Complete = response.Success && statusOk && whole && !Aborting && !tooLarge;
    if (!result.Complete) {
        if (tooLarge)
            result.Error = "The body is larger than any picture within the pixel limit can be (" +
                           std::to_string(MostBytes) + " bytes)";
        else if (!response.Error.empty()) result.Error = response.Error;
        else if (Aborting) result.Error = "Aborted";
        else if (!statusOk) result.Error = "HTTP status " + std::to_string(response.Status);
        else result.Error = "The body ended early";
    }
    return result;
}

bool RDDownloadURL(const std::wstring& URL, TStream* Stream, const std::wstring& ProxyAddress,
                   const std::wstring& ProxyUser, const std::wstring& ProxyPassword,
                   const TRDDownloadProgress& OnProgress, TObject* Sender, bool& Aborting, std::string& Extension) {
    if (!Stream) return false;
    const TRDDownloadResult r =
        RDDownload(URL, *Stream, ProxyAddress, ProxyUser, ProxyPassword, OnProgress, Sender, Aborting);
    Extension = r.Extension;
    return r.Opened;
}

} // namespace tess
