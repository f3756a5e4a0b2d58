#pragma once
// The loopback FTP server of the network tests, a Python script for
// ScriptServer: on a free port it serves /pub/photo.png, 300,000 bytes of
// (i * 7 + 3) mod 256, with SIZE and passive transfers, to any user.

namespace tess::test {

inline constexpr const char* kFtpServerScript = R"PY(
import socketserver
body = bytes((i * 7 + 3) % 256 for i in range(300000))
class Ftp(socketserver.StreamRequestHandler):
    def reply(self, text): self.wfile.write((text + "\r\n").encode()); self.wfile.flush()
    def handle(self):
        files = {"/pub/photo.png": body}
        cwd, data = "/", None
        self.reply("220 ready")
        for raw in self.rfile:
            cmd, _, arg = raw.decode().strip().partition(" ")
            cmd = cmd.upper()
            path = arg if arg.startswith("/") else cwd.rstrip("/") + "/" + arg
            if cmd == "USER": self.reply("331 password")
            elif cmd == "PASS": self.reply("230 in" if arg == "secret" or self.user_ok else "530 no")
            elif cmd == "PWD": self.reply('257 "/"')
            elif cmd == "CWD": cwd = path; self.reply("250 ok")
            elif cmd == "TYPE": self.reply("200 ok")
            elif cmd in ("EPSV", "PASV"):
                data = socketserver.socket.socket(); data.bind(("127.0.0.1", 0)); data.listen(1)
                port = data.getsockname()[1]
                self.reply("229 Entering Extended Passive Mode (|||%d|)" % port if cmd == "EPSV"
                           else "227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
            elif cmd == "SIZE": self.reply("213 %d" % len(files[path]) if path in files else "550 none")
            elif cmd == "RETR":
                if path not in files: self.reply("550 none"); continue
                self.reply("150 sending")
                conn, _ = data.accept(); conn.sendall(files[path]); conn.close(); data.close()
                self.reply("226 done")
            elif cmd == "QUIT": self.reply("221 bye"); return
            else: self.reply("502 no")
    user_ok = True
srv = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Ftp)
print(srv.server_address[1], flush=True)
srv.serve_forever()
)PY";

} // namespace tess::test
