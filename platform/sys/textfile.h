#pragma once
// Text files the way the class library's run-time writes them: assign a name,
// open it for writing (Rewrite), appending (Append) or reading (Reset), write
// text and lines, read lines, close. Failures raise EInOutError.

#include <cstdio>
#include <string>
#include <string_view>

namespace tess {

class TTextFile {
public:
    TTextFile() = default;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    // Closes without raising; call CloseFile to learn of a failed last write.
    ~TTextFile();

    std::string FileName;
    // Written by Writeln; scripts for /bin/sh want "\n", Windows-style text "\r\n".
    std::string LineBreak = "\n";

private:
    friend void Rewrite(TTextFile&);
    friend void Append(TTextFile&);
    friend void Reset(TTextFile&);
    friend void Write(TTextFile&, std::string_view);
    friend bool ReadLn(TTextFile&, std::string&);
    friend bool Eof(TTextFile&);
    friend void Flush(TTextFile&);
    friend void CloseFile(TTextFile&);
    std::FILE* FFile = nullptr;
    bool FWriting = false;
};

void AssignFile(TTextFile& F, const std::string& FileName);
// Creates or empties the file for writing.
void Rewrite(TTextFile& F);
// Opens for writing at the end; the file must exist.
void Append(TTextFile& F);
// Opens for reading.
void Reset(TTextFile& F);
void Write(TTextFile& F, std::string_view S);
void Writeln(TTextFile& F, std::string_view S = {});
// Reads one line without its line end (LF, CR LF or CR); false at the end of the file.
bool ReadLn(TTextFile& F, std::string& S);
bool Eof(TTextFile& F);
void Flush(TTextFile& F);
void CloseFile(TTextFile& F);

} // namespace tess
