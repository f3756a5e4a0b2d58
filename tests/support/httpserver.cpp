#include "tests/support/httpserver.h"

#include <unistd.h>

#include "tests/support/testsupport.h"

namespace tess::test {
namespace {

constexpr const char* kScript = R"PY(
import http.server, mimetypes, os, socketserver, ssl, sys, time, urllib.parse
root = sys.argv[1]
def file_bytes(name):
    path = os.path.join(root, name)
    if not name or not os.path.isfile(path): return None
    with open(path, "rb") as f: return f.read()
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *a): pass
    def head(self, code, headers=()):
        self.send_response(code)
        self.send_header("X-Loopback", "yes")
        for k, v in headers: self.send_header(k, v)
        self.end_headers()
    def send(self, code, data, headers=()):
        self.head(code, headers)
        self.wfile.write(data)
    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.requestline + "\n" + str(self.headers))
        path = urllib.parse.urlsplit(self.path).path
        if path.endswith("/echo"):
            text = (self.requestline + "\n" + str(self.headers)).encode()
            return self.send(200, text, [("Content-Length", str(len(text)))])
        kind, _, name = path[1:].partition("/")
        if kind == "big":
            size, block, sent = int(name), bytes(range(256)) * 4096, 0
            self.head(200, [("Content-Length", str(size))])
            while sent < size:
                n = min(len(block), size - sent)
                self.wfile.write(block[:n]); sent += n
            return
        if kind == "endless":
            block = bytes(range(256)) * 4096
            self.head(200)
            while True: self.wfile.write(block)
        if kind == "slow":
            self.head(200, [("Content-Length", "10000000")])
            for i in range(400):
                self.wfile.write(b"x" * 4096); self.wfile.flush(); time.sleep(0.05)
            return
        data = file_bytes(name)
        if kind == "status404":
            page = data or b""
            return self.send(404, page, [("Content-Type", "text/html"), ("Content-Length", str(len(page)))])
        if data is None:
            return self.send(404, b"no such file", [("Content-Length", "12")])
        length = [("Content-Length", str(len(data)))]
        ctype = [("Content-Type", mimetypes.guess_type(name)[0] or "application/octet-stream")]
        if kind == "files": self.send(200, data, ctype + length)
        elif kind == "nolength": self.send(200, data, ctype)
        elif kind == "short": self.send(200, data, ctype + [("Content-Length", str(len(data) + 100))])
        elif kind == "badlength": self.send(200, data, [("Content-Length", " %dx " % len(data))])
        elif kind == "redirect": self.send(302, b"", [("Location", "/files/" + name), ("Content-Length", "0")])
        elif kind == "drip":
            self.head(200, ctype + length)
            for i in range(0, len(data), 2):
                self.wfile.write(data[i:i + 2]); self.wfile.flush(); time.sleep(1)
        else: self.send(500, b"?")
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    def handle_error(self, request, address): pass  # clients that hang up early are the point
srv = S(("127.0.0.1", 0), H)
if len(sys.argv) > 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print(srv.server_address[1], flush=True)
srv.serve_forever()
)PY";

} // namespace

std::string HttpServer::Start(const TempDir& Dir, const std::string& Cert, const std::string& Key) {
    FLog = Dir / "requests.log";
    std::vector<std::string> args{Dir.Path()};
    if (!Cert.empty()) args.insert(args.end(), {Cert, Key});
    std::string port = FServer.Start(Dir, kScript, args);
    if (port.empty()) return {};
    return (Cert.empty() ? "http://127.0.0.1:" : "https://localhost:") + port;
}

std::vector<std::string> HttpServer::RequestLog() const {
    std::vector<std::string> lines;
    if (FLog.empty() || access(FLog.c_str(), F_OK) != 0) return lines;
    std::string text = ReadFile(FLog);
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

} // namespace tess::test
