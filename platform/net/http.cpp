#include "platform/net/http.h"

#include <cctype>
#include <curl/curl.h>
#include <dlfcn.h>
#include <exception>
#include <mutex>

#include "platform/sys/stream.h"

namespace tess {
namespace {

// libcurl and the thirty-odd libraries behind it (TLS, SSH, LDAP, Kerberos)
// are opened on the first transfer, not at start-up: most runs of a program
// never fetch anything, and every shared object costs start-up time.
struct TCurlApi {
    CURLcode (*GlobalInit)(long) = nullptr;
    CURL* (*EasyInit)() = nullptr;
    CURLcode (*EasySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*EasyPerform)(CURL*) = nullptr;
    CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*EasyStrerror)(CURLcode) = nullptr;
    void (*EasyCleanup)(CURL*) = nullptr;
    curl_slist* (*SlistAppend)(curl_slist*, const char*) = nullptr;
    void (*SlistFreeAll)(curl_slist*) = nullptr;
};

template <typename F>
bool Bind(void* Library, F& Function, const char* Name) {
    Function = reinterpret_cast<F>(dlsym(Library, Name));
    return Function != nullptr;
}

// The loaded library, or null when it is missing or lacks a function we call.
const TCurlApi* CurlApi() {
    static const TCurlApi* api = []() -> const TCurlApi* {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return nullptr;
        static TCurlApi a;
        bool ok = Bind(lib, a.GlobalInit, "curl_global_init") && Bind(lib, a.EasyInit, "curl_easy_init") &&
                  Bind(lib, a.EasySetopt, "curl_easy_setopt") && Bind(lib, a.EasyPerform, "curl_easy_perform") &&
                  Bind(lib, a.EasyGetinfo, "curl_easy_getinfo") && Bind(lib, a.EasyStrerror, "curl_easy_strerror") &&
                  Bind(lib, a.EasyCleanup, "curl_easy_cleanup") && Bind(lib, a.SlistAppend, "curl_slist_append") &&
                  Bind(lib, a.SlistFreeAll, "curl_slist_free_all");
        if (!ok) {
            dlclose(lib);
            return nullptr;
        }
        a.GlobalInit(CURL_GLOBAL_DEFAULT);
        return &a;
    }();
    return api;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsDecimal(const std::string& s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Transfer {
    const TCurlApi* Api = nullptr;
    CURL* Curl = nullptr;
    const TNetRequest* Request = nullptr;
    const TNetSink* Sink = nullptr;
    TNetResponse* Response = nullptr;
    bool Http = false;
    bool StatusRefused = false; // a non-2xx body we did not deliver
    bool SinkStopped = false;
    std::string SinkError;
    int64_t LastReported = -1;

    bool CancelRequested() const { return Request->Cancel && Request->Cancel->load(std::memory_order_relaxed); }

    bool StatusAccepted() {
        if (!Http || Request->AcceptAnyStatus) return true;
        long code = 0;
        Api->EasyGetinfo(Curl, CURLINFO_RESPONSE_CODE, &code);
        return code >= 200 && code < 300;
    }
};

size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* t = static_cast<Transfer*>(User);
    std::string line(Data, Size * Count);
    TNetResponse& r = *t->Response;
    if (line.rfind("HTTP/", 0) == 0) { // a new response (after a redirect or 100 Continue)
        r.Headers.clear();
        r.HasContentLength = false;
        r.ContentLengthText.clear();
        r.ContentLength = -1;
        return line.size();
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) return line.size();
    std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    if (SameText(name, "Content-Length")) {
        r.HasContentLength = true;
        r.ContentLengthText = value;
        r.ContentLength = IsDecimal(value) ? std::stoll(value) : -1;
    }
    r.Headers.emplace_back(std::move(name), std::move(value));
    return line.size();
}

size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* t = static_cast<Transfer*>(User);
    size_t n = Size * Count;
    if (t->CancelRequested()) return 0;
    if (!t->StatusAccepted()) {
        t->StatusRefused = true;
        return 0; // an error page is not the resource
    }
    // Exceptions must not unwind through the C library's frames.
    try {
        if (*t->Sink && !(*t->Sink)(Data, n)) {
            t->SinkStopped = true;
            return 0;
        }
    } catch (const std::exception& e) {
        t->SinkStopped = true;
        t->SinkError = e.what();
        return 0;
    } catch (...) {
        t->SinkStopped = true;
        return 0;
    }
    t->Response->Received += int64_t(n);
    return n;
}

int OnProgress(void* User, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(User);
    if (t->CancelRequested()) return 1;
    if (!t->Request->OnProgress || DlNow == t->LastReported || !t->StatusAccepted() || DlNow == 0) return 0;
    t->LastReported = DlNow;
    int64_t total = DlTotal > 0 ? int64_t(DlTotal) : t->Response->ContentLength;
    try {
        return t->Request->OnProgress(int64_t(DlNow), total) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

} // namespace

TNetResponse NetGet(const TNetRequest& Request, const TNetSink& Sink) {
    TNetResponse response;
    const TCurlApi* api = CurlApi();
    if (api == nullptr) {
        response.Error = "The network library (libcurl.so.4) is not installed";
        return response;
    }
    CURL* curl = api->EasyInit();
    if (curl == nullptr) {
        response.Error = "Cannot start a transfer";
        return response;
    }
    Transfer t;
    t.Api = api;
    t.Curl = curl;
    t.Request = &Request;
    t.Sink = &Sink;
    t.Response = &response;
    std::string scheme = Request.Url.substr(0, Request.Url.find(':'));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    t.Http = scheme == "http" || scheme == "https";

    char errorText[CURL_ERROR_SIZE] = {};
    api->EasySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    api->EasySetopt(curl, CURLOPT_URL, Request.Url.c_str());
    api->EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    api->EasySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (Request.Port > 0) api->EasySetopt(curl, CURLOPT_PORT, long(Request.Port));
    api->EasySetopt(curl, CURLOPT_HTTP_VERSION,
                    Request.Version == THttpVersion::Http10 ? long(CURL_HTTP_VERSION_1_0)
                                                            : long(CURL_HTTP_VERSION_1_1));
    if (!Request.UserAgent.empty()) api->EasySetopt(curl, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    if (!Request.UserName.empty()) {
        api->EasySetopt(curl, CURLOPT_USERNAME, Request.UserName.c_str());
        api->EasySetopt(curl, CURLOPT_PASSWORD, Request.Password.c_str());
    }
    if (Request.Proxy.empty() && Request.Direct) {
        api->EasySetopt(curl, CURLOPT_PROXY, ""); // the empty name turns every proxy off
    } else if (!Request.Proxy.empty()) {
        api->EasySetopt(curl, CURLOPT_PROXY, Request.Proxy.c_str());
        if (!Request.ProxyUserName.empty()) {
            api->EasySetopt(curl, CURLOPT_PROXYUSERNAME, Request.ProxyUserName.c_str());
            api->EasySetopt(curl, CURLOPT_PROXYPASSWORD, Request.ProxyPassword.c_str());
        }
    }
    curl_slist* headers = nullptr;
    for (const std::string& h : Request.Headers) headers = api->SlistAppend(headers, h.c_str());
    if (Request.NoCache) {
        headers = api->SlistAppend(headers, "Pragma: no-cache");
        headers = api->SlistAppend(headers, "Cache-Control: no-cache");
    }
    if (headers) api->EasySetopt(curl, CURLOPT_HTTPHEADER, headers);
    api->EasySetopt(curl, CURLOPT_FOLLOWLOCATION, Request.FollowRedirects ? 1L : 0L);
    api->EasySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    api->EasySetopt(curl, CURLOPT_SSL_VERIFYPEER, Request.VerifyCertificates ? 1L : 0L);
    api->EasySetopt(curl, CURLOPT_SSL_VERIFYHOST, Request.VerifyCertificates ? 2L : 0L);
    if (!Request.CaFile.empty()) api->EasySetopt(curl, CURLOPT_CAINFO, Request.CaFile.c_str());
    api->EasySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Request.ConnectTimeoutMs);
    if (Request.StallTimeoutSec > 0) {
        api->EasySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api->EasySetopt(curl, CURLOPT_LOW_SPEED_TIME, Request.StallTimeoutSec);
    }
    if (Request.TotalTimeoutMs > 0) api->EasySetopt(curl, CURLOPT_TIMEOUT_MS, Request.TotalTimeoutMs);
    api->EasySetopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    api->EasySetopt(curl, CURLOPT_HEADERDATA, &t);
    api->EasySetopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api->EasySetopt(curl, CURLOPT_WRITEDATA, &t);
    api->EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api->EasySetopt(curl, CURLOPT_XFERINFODATA, &t);
    api->EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = api->EasyPerform(curl);

    long code = 0;
    api->EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    response.Status = int(code);
    if (char* type = nullptr; api->EasyGetinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.ContentType = type;
    if (char* url = nullptr; api->EasyGetinfo(curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        response.EffectiveUrl = url;
    if (!t.Http && response.ContentLength < 0) { // FTP announces the size through SIZE
        curl_off_t size = -1;
        if (api->EasyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK && size >= 0)
            response.ContentLength = int64_t(size);
    }

    bool statusOk = !t.Http || Request.AcceptAnyStatus || (code >= 200 && code < 300);
    if (t.CancelRequested() || rc == CURLE_ABORTED_BY_CALLBACK) {
        response.Cancelled = true;
        response.Error = "Cancelled";
    } else if (t.StatusRefused || (rc == CURLE_OK && !statusOk)) {
        response.Error = "HTTP status " + std::to_string(code);
    } else if (t.SinkStopped) {
        response.Error = t.SinkError.empty() ? "The receiver stopped the transfer" : t.SinkError;
    } else if (rc != CURLE_OK) {
        response.Error = errorText[0] ? errorText : api->EasyStrerror(rc);
    } else {
        response.Success = true;
    }
    api->SlistFreeAll(headers);
    api->EasyCleanup(curl);
    return response;
}

TNetResponse NetGetString(const TNetRequest& Request, std::string& Body) {
    return NetGet(Request, [&Body](const char* Data, size_t Size) {
        Body.append(Data, Size);
        return true;
    });
}

TNetResponse NetGetToStream(const TNetRequest& Request, TStream& Stream) {
    return NetGet(Request, [&Stream](const char* Data, size_t Size) {
        return Stream.Write(Data, int64_t(Size)) == int64_t(Size);
    });
}

std::string ResponseHeader(const TNetResponse& Response, const std::string& Name) {
    for (const auto& [n, v] : Response.Headers)
        if (SameText(n, Name)) return v;
    return {};
}

} // namespace tess
