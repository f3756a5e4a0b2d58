#pragma once
// Fetching a resource by URL (HTTP, HTTPS or FTP) with progress, cancelling
// and the server's headers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TStream;

enum class THttpVersion { Http10, Http11 };

struct TNetRequest {
    std::string Url; // http://, https:// or ftp://
    int Port = 0;    // 0: the URL's or the scheme's default
    THttpVersion Version = THttpVersion::Http11;
    std::string UserAgent;
    std::string UserName; // credentials are sent only when a user name is given
    std::string Password;
    std::string Proxy;   // empty: the environment's (http_proxy, https_proxy, no_proxy)
    bool Direct = false; // with no Proxy: connect directly, whatever the environment names
    std::string ProxyUserName;
    std::string ProxyPassword;
    std::vector<std::string> Headers; // extra request headers, "Name: value"
    bool NoCache = false;             // ask caches for a fresh copy
    bool FollowRedirects = true;
    bool VerifyCertificates = true; // HTTPS: the peer's certificate and host name
    std::string CaFile;             // extra trusted certificates (PEM); empty: the system's
    // Deliver the body whatever the status; otherwise only 2xx is success and
    // the body of any other status is not delivered.
    bool AcceptAnyStatus = false;
    long ConnectTimeoutMs = 30000;
    long StallTimeoutSec = 60; // give up when nothing arrives for this long
    // Give up when the whole transfer, connecting included, takes longer; 0: no
    // bound. A server sending a byte now and then never stalls, so only this ends it.
    long TotalTimeoutMs = 0;
    // Set from any thread to stop the transfer after the current block.
    const std::atomic<bool>* Cancel = nullptr;
    // Received so far and the announced total (-1 when the server gave none).
    // Returning false cancels.
    std::function<bool(int64_t Received, int64_t Total)> OnProgress;
};

struct TNetResponse {
    bool Success = false; // transfer complete and (for HTTP) a 2xx status
    bool Cancelled = false;
    int Status = 0;    // HTTP status or FTP reply code; 0 when none arrived
    std::string Error; // why it failed
    std::string ContentType;
    // Content-Length as the server wrote it (trimmed); empty when absent.
    bool HasContentLength = false;
    std::string ContentLengthText;
    int64_t ContentLength = -1;                               // its value when it is a decimal number, else -1
    std::vector<std::pair<std::string, std::string>> Headers; // of the final response
    int64_t Received = 0;                                     // body bytes delivered
    std::string EffectiveUrl;                                 // after redirects
};

// Receives the body in blocks; returning false stops the transfer (failure).
using TNetSink = std::function<bool(const char* Data, size_t Size)>;

TNetResponse NetGet(const TNetRequest& Request, const TNetSink& Sink);
// The body appended to Body.
TNetResponse NetGetString(const TNetRequest& Request, std::string& Body);
// The body written to Stream at its position.
TNetResponse NetGetToStream(const TNetRequest& Request, TStream& Stream);

// The value of a header of the response (name without regard to case), empty
// when absent.
std::string ResponseHeader(const TNetResponse& Response, const std::string& Name);

} // namespace tess
