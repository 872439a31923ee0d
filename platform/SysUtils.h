// Run-time library: exceptions, 8-bit string helpers, conversions, files.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <sys/types.h>
#include <vector>

// Base of every error the platform raises; Message() is the text the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

private:
    std::string message_;
};

#define TOVAK_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                              \
    public:                                                                 \
        using Base::Base;                                                   \
        const char* ClassName() const override { return #Name; }            \
    };

TOVAK_EXCEPTION_CLASS(EConvertError, Exception)
TOVAK_EXCEPTION_CLASS(EInOutError, Exception)
TOVAK_EXCEPTION_CLASS(EInvalidCast, Exception)
TOVAK_EXCEPTION_CLASS(EComponentError, Exception)
TOVAK_EXCEPTION_CLASS(EInvalidOperation, Exception)
TOVAK_EXCEPTION_CLASS(EInvalidGraphic, Exception)
TOVAK_EXCEPTION_CLASS(EOutOfResources, Exception)
TOVAK_EXCEPTION_CLASS(EListError, Exception)

// Replaces each "%s" in fmt by the next argument (no other directives).
std::string Format(const std::string& fmt, const std::vector<std::string>& args);

// ---- strings (8-bit; case changes touch ASCII A-Z / a-z only) ----
std::string LowerCase(const std::string& s);
std::string UpperCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // ASCII case-insensitive
// Trim* remove leading/trailing characters <= ' ' (blanks and control characters).
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// 1-based helpers. Copy clamps: index < 1 counts as 1, count < 0 as 0.
std::string Copy(const std::string& s, int64_t index, int64_t count);
// Position (1-based) of the first occurrence of sub in s, 0 when absent or sub is empty.
int64_t Pos(const std::string& sub, const std::string& s);
// Same with the search starting at 1-based position from.
int64_t PosEx(const std::string& sub, const std::string& s, int64_t from);
inline int64_t Length(const std::string& s) { return static_cast<int64_t>(s.size()); }

// ---- conversions ----
// Optional leading blanks, optional sign, decimal in the signed 32-bit range, or up to
// 8 hex digits after "$", "x", "X", "0x", "0X" (a 32-bit pattern). Nothing may follow.
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(const std::string& s);
bool TryStrToInt(const std::string& s, int32_t& value);
int32_t StrToIntDef(const std::string& s, int32_t def);
// Decimal with optional fraction and exponent, '.' separator, surrounding blanks allowed.
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& s);
bool TryStrToFloat(const std::string& s, double& value);
std::string IntToStr(int64_t v);
// Shortest text that reads back as the same value, 15 significant digits, no exponent
// for ordinary magnitudes ("1.5", "3", "0.1").
std::string FloatToStr(double v);

// ---- files and folders (paths as scripts write them: "\" and "/" both separate) ----
// The native path for a script path: separators made "/", and when the path does not
// exist as written, each component matched without regard to letter case.
// Returns the path with "/" separators when nothing matches.
std::string ResolvePath(const std::string& path);
// The same rules for a path below a native folder that is taken exactly as written.
std::string ResolvePathBelow(const std::string& folder, const std::string& path);
bool FileExists(const std::string& path);       // regular files only
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
// Text up to and including the last "\", "/" or ":"; empty when there is none.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
// From the last "." after the last "\", "/" or ":" to the end, or empty.
std::string ExtractFileExt(const std::string& path);
// Full path of the running program and its folder (with a trailing "/").
std::string ExeName();
std::string ProgramFolder();
std::string GetEnvironmentVariable(const std::string& name);  // empty when unset
std::string GetCurrentDir();

// ---- reading files (every reader of the platform opens its files here) ----
// Opens a native path for reading without waiting on it: anything but a regular file (a
// folder, a pipe, a device) is refused with "File access denied" before a byte is read.
// The descriptor stays non-blocking, which changes nothing for files on disk but makes a
// file that would never deliver (a kernel log) fail instead of hanging. Raises
// EInOutError; the caller closes the descriptor.
int OpenFileForReading(const std::string& nativePath);
// Reads an open descriptor to its end and closes it, also on failure. A file larger than
// maxSize is not read ("I/O error 27"). Raises EInOutError.
std::string ReadAllAndClose(int fd, uint64_t maxSize = UINT64_MAX);
// OpenFileForReading, then ReadAllAndClose.
std::string ReadFileBytes(const std::string& nativePath, uint64_t maxSize = UINT64_MAX);

// The stream errors: "Cannot open file "%s". %s" and "Cannot create file "%s". %s".
TOVAK_EXCEPTION_CLASS(EFOpenError, Exception)
TOVAK_EXCEPTION_CLASS(EFCreateError, Exception)
// The whole file (a script path) as a stream reads it: ReadFileBytes, with EFOpenError
// "Cannot open file "%s". %s" when it cannot be opened or read.
std::string ReadStreamFile(const std::string& path, uint64_t maxSize = UINT64_MAX);
// Replaces the file (a script path) with the bytes without ever leaving it cut: they go to
// a new file beside it, which is flushed to disk and renamed over it, keeping the old
// file's mode. On any failure the new file is removed, the old one stays as it was, and
// EFCreateError "Cannot create file "%s". %s" is raised.
void WriteFileReplacing(const std::string& path, const void* data, size_t size);
// The process's file mode mask as it was when the program started.
mode_t ProcessFileMask();

// Raises EInOutError with the platform's text for an OS error number ("File not found", ...).
[[noreturn]] void RaiseInOutError(int osError);
std::string InOutErrorText(int osError);
