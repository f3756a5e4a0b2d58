#pragma once
// The loopback HTTP/1.0 server of the network tests: a Python script in a
// process of its own (through ScriptServer) that serves the files of a test's
// folder, well or badly as the first part of the path asks, and appends every
// request line and its headers to requests.log in that folder. It stops when
// the object goes.
//
//   /files/NAME      the file, with Content-Length and a Content-Type by its
//                    extension; 404 when there is no such file
//   /nolength/NAME   the file without Content-Length
//   /short/NAME      announces 100 bytes more than the file holds
//   /badlength/NAME  a Content-Length that is not a number (" 12x ")
//   /status404/NAME  the file (or nothing) as the page of a 404 answer
//   /redirect/NAME   302 to /files/NAME
//   /drip/NAME       the file with its Content-Length, 2 bytes a second
//   /big/SIZE        SIZE bytes of a repeating pattern, as fast as it goes
//   /endless         a repeating pattern without Content-Length, until the client hangs up
//   /slow            announces 10,000,000 bytes and sends 4096 every 50 ms
//   .../echo         the request line and headers it received (also as a proxy)
// Every answer carries "X-Loopback: yes".

#include <string>
#include <vector>

#include "tests/support/scriptserver.h"

namespace tess::test {

class HttpServer {
public:
    // Serves Dir; over TLS when the PEM files Cert and Key are given. Returns
    // the base address ("http://127.0.0.1:PORT", "https://localhost:PORT"),
    // empty when the server did not start.
    std::string Start(const TempDir& Dir, const std::string& Cert = {}, const std::string& Key = {});
    void Stop() { FServer.Stop(); }
    // What requests.log holds so far, one line each.
    std::vector<std::string> RequestLog() const;

private:
    std::string FLog;
    ScriptServer FServer;
};

} // namespace tess::test
