#pragma once
// Loading an image by URL: the address taken apart as the component reads it
// (scheme, user name and password, host, port, path), and the download of the
// resource into a stream over the network layer, with the component's proxy
// settings, progress and aborting flag.
//
// A download fails (false, nothing written) for an address it cannot take
// apart or a server it cannot reach; once a server answers, what it sends is
// appended to the stream and the call succeeds, also for an error page, a body
// cut short or an aborted transfer. The longer form tells those apart, so that
// the component loads only a whole resource.

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

class TObject;
class TStream;

// The kinds of address, as RDGetURLType numbers them.
inline constexpr int rdURLHttp = 1;
inline constexpr int rdURLHttps = 2;
inline constexpr int rdURLFtp = 3;

struct TRDURLParts {
    int Kind = 0; // rdURLHttp, rdURLHttps, rdURLFtp; 0 when the address cannot be used
    std::string UserName;
    std::string Password;
    std::string Host;
    int Port = 0;
    std::string Path;  // from the first "/" after the host, that "/" included
    std::string Error; // why the address cannot be used
};

// Scheme, then an optional user name, ":" and password ended by "@", the host,
// an optional ":" and port (80 when it is not a number, whatever the kind; the
// kind's default when absent), then the path from the first "/".
TRDURLParts RDParseDownloadURL(const std::string& URL);

using TRDDownloadProgress = std::function<void(TObject* Sender, int Percent)>;

struct TRDDownloadResult {
    bool Opened = false;   // a connection and a request could be opened
    bool Complete = false; // the whole resource arrived, with a success status
    int Status = 0;        // HTTP status or FTP reply; 0 when none arrived
    std::string Extension; // the type after the first "/", or the FTP file's extension
    std::string Error;     // why it was not complete
};

// The most bytes a picture's body may hold: what the largest picture within
// the pixel limit needs in its largest stored form, and beside it the data
// floor for its headers, tables and metadata. The largest form is a TIFF's
// 64 samples of 16 bits, 128 bytes a pixel, stored uncompressed (a
// Photoshop layer's 56 channels of 16 bits come next); every coding that
// compresses stores less, so no file the library reads is larger. 0 (no
// bound) with the limit lifted.
inline constexpr int64_t RDMostStoredBytesPerPixel = 64 * 2;
int64_t RDMostPictureFileBytes();

// With a ProxyAddress the connection goes through it with ProxyUser and
// ProxyPassword, and the URL's own user name and password are not used;
// without one it is direct. With a content length OnProgress hears the
// percentage after every block; Aborting, read between blocks, ends the
// transfer after the current one. With MostBytes above 0, a body announced
// or grown past it ends the transfer at the first block that tells, with
// nothing past it written: not complete, and the error says why.
TRDDownloadResult RDDownload(const std::wstring& URL, TStream& Stream, const std::wstring& ProxyAddress,
                             const std::wstring& ProxyUser, const std::wstring& ProxyPassword,
                             const TRDDownloadProgress& OnProgress, TObject* Sender, const bool& Aborting,
                             int64_t MostBytes = 0);

// The same, answering only whether a connection and a request could be opened.
bool RDDownloadURL(const std::wstring& URL, TStream* Stream, const std::wstring& ProxyAddress,
                   const std::wstring& ProxyUser, const std::wstring& ProxyPassword,
                   const TRDDownloadProgress& OnProgress, TObject* Sender, bool& Aborting, std::string& Extension);

} // namespace tess
