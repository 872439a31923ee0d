#include "SysUtils.h"

#include "TextFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// Only %s is a placeholder; any other percent sign is copied as it stands. A placeholder without
// an argument yields nothing, and surplus arguments are ignored. Inserted text is not scanned
// again, so a %s inside an argument stays.
std::string Format(const std::string& fmt, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's') {
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

// Changes the letters A to Z only and ignores the locale, so the bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string LowerCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string UpperCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Folds case as LowerCase does, but byte by byte without building copies.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there and be
// trimmed like a blank.
static bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && IsTrimmed(s[i])) ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && IsTrimmed(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string Trim(const std::string& s) { return TrimRight(TrimLeft(s)); }

// Positions count from 1. An index below 1 is raised without shortening the count, so Copy of
// abcdef from 0 for 3 gives abc.
std::string Copy(const std::string& s, int64_t index, int64_t count) {
    if (index < 1) index = 1;
    if (count <= 0) return std::string();
    int64_t len = static_cast<int64_t>(s.size());
    if (index > len) return std::string();
    int64_t avail = len - index + 1;
    // Capping the count avoids adding index and count, which could overflow for a huge count. From
    // 5 for 10 in abcdef, avail is 2 and the result is ef.
    if (count > avail) count = avail;
    return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

int64_t Pos(const std::string& sub, const std::string& s) { return PosEx(sub, s, 1); }

// Takes and returns positions that count from 1, with 0 for not found, an empty sub or a start
// outside s. Looking for b in abab from 3 searches from offset 2, finds offset 3 and returns 4.
int64_t PosEx(const std::string& sub, const std::string& s, int64_t from) {
    if (sub.empty() || from < 1 || from > static_cast<int64_t>(s.size())) return 0;
    size_t p = s.find(sub, static_cast<size_t>(from - 1));
    return p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1;
}

// ---- conversions ----

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts leading spaces, one sign and then decimal digits, or hex digits after $, x or 0x.
// Trailing spaces make it fail. The caller's value is written only on success.
bool TryStrToInt(const std::string& s, int32_t& value) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a hex prefix alone is not a number.
    if (i >= s.size()) return false;
    if (hex) {
        uint32_t pattern = 0;
        for (; i < s.size(); ++i) {
            int d = HexDigit(s[i]);
            if (d < 0) return false;
            if (pattern > 0x0FFFFFFFu) return false;  // more than 32 bits; leading zeros are fine
            pattern = (pattern << 4) | static_cast<uint32_t>(d);
        }
        // The 32 bits are taken as a signed number, so $FFFFFFFF gives -1 and -$1 gives -1 too.
        // Negating the unsigned value wraps without overflow.
        uint32_t result = negative ? (0u - pattern) : pattern;
        value = static_cast<int32_t>(result);
        return true;
    }
    int64_t acc = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        acc = acc * 10 + (s[i] - '0');
        // Lets 2147483648 through, because with a minus sign it is the smallest valid value; the
        // test after the sign refuses it as a positive one. Leaving here also keeps acc from
        // overflowing on long digit strings.
        if (acc > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) acc = -acc;
    if (acc > std::numeric_limits<int32_t>::max() || acc < std::numeric_limits<int32_t>::min())
        return false;
    value = static_cast<int32_t>(acc);
    return true;
}

int32_t StrToInt(const std::string& s) {
    int32_t v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(const std::string& s, int32_t def) {
    int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

// Checks the grammar itself and gives strtod only the accepted text, because strtod alone would
// also take inf, nan and hex forms. Spaces are allowed at both ends.
bool TryStrToFloat(const std::string& s, double& value) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    std::string text;
    if (i < n && (s[i] == '+' || s[i] == '-')) text += s[i++];
    size_t mantissaDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') { text += s[i++]; ++mantissaDigits; }
    if (i < n && s[i] == '.') {
        text += s[i++];
        while (i < n && s[i] >= '0' && s[i] <= '9') { text += s[i++]; ++mantissaDigits; }
    }
    // One digit on either side of the point is enough: 5. and .5 pass, a lone point does not.
    if (mantissaDigits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        text += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) text += s[i++];
        size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') { text += s[i++]; ++expDigits; }
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    // Refuses an overflow such as 1e999, which becomes infinity. A value too small for a double,
    // such as 1e-999, is accepted.
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

double StrToFloat(const std::string& s) {
    double v = 0;
    if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string FloatToStr(double v) {
    char buf[64];
    // With 15 significant digits 0.1 prints as 0.1. Exponent form starts at 1e15 and below 0.0001.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string r = buf;
    if (r.find('e') != std::string::npos) {
        // exponents are written as E+NN (sign and at least two digits)
        size_t e = r.find('e');
        std::string mant = r.substr(0, e), ex = r.substr(e + 1);
        char sign = '+';
        if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) { sign = ex[0]; ex = ex.substr(1); }
        while (ex.size() > 1 && ex[0] == '0') ex.erase(ex.begin());
        // Stripping and padding leave at least two exponent digits: 1e-05 becomes 1E-05, and
        // 1e+100 becomes 1E+100.
        if (ex.size() < 2) ex.insert(ex.begin(), '0');
        r = mant + "E" + sign + ex;
    }
    return r;
}

// ---- files ----

static std::string Slashes(const std::string& path) {
    std::string r = path;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

static bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Walks p from position i on, below the folder resolved ("" or ending with "/"), matching
// each component that does not exist as written without regard to case.
static std::string ResolveBelow(std::string resolved, const std::string& p, size_t i) {
    // If the disk holds data/img.png, the path Data/IMG.png is walked so: Data is missing, a scan
    // of the current folder finds data, and in it IMG.png matches img.png. The result is
    // data/img.png.
    while (i <= p.size()) {
        size_t slash = p.find('/', i);
        if (slash == std::string::npos) slash = p.size();
        std::string part = p.substr(i, slash - i);
        bool last = slash >= p.size();
        if (!part.empty()) {
            std::string candidate = resolved + part;
            std::string dir = resolved.empty() ? "." : resolved;
            // The exact spelling wins, and a folder is scanned only when that is missing.
            if (!Exists(candidate) && part != "." && part != "..") {
                std::string found;
                if (DIR* d = ::opendir(dir.c_str())) {
                    while (dirent* e = ::readdir(d)) {
                        // If several names differ only in case, the first one that readdir
                        // delivers is taken.
                        if (SameText(e->d_name, part)) {
                            found = e->d_name;
                            break;
                        }
                    }
                    ::closedir(d);
                }
                // not there in any case: what was found so far, then the rest as written
                if (found.empty()) return resolved + p.substr(i);
                candidate = resolved + found;
            }
            resolved = candidate;
            if (!last) resolved += '/';
        } else if (!last && !resolved.empty() && resolved.back() != '/') {
            resolved += '/';
        }
        i = slash + 1;
    }
    return resolved;
}

std::string ResolvePath(const std::string& path) {
    std::string p = Slashes(path);
    // A path that exists as written is returned without any folder scan.
    if (p.empty() || Exists(p)) return p;
    std::string resolved = p[0] == '/' ? ResolveBelow("/", p, 1) : ResolveBelow("", p, 0);
    return resolved.empty() ? p : resolved;
}

std::string ResolvePathBelow(const std::string& folder, const std::string& path) {
    std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string p = Slashes(path);
    // Leading slashes are skipped, so \img\a.png with the folder /app is looked up as
    // /app/img/a.png and not from the root. A path of slashes alone gives the folder itself.
    size_t i = p.find_first_not_of('/');
    if (i == std::string::npos) return base;
    return ResolveBelow(base, p, i);
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts; folders, pipes and devices
    // do not.
    return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    std::string p = Slashes(path);
    while (!p.empty() && p.back() == '/') p.pop_back();
    if (p.empty()) return false;
    if (DirectoryExists(p)) return true;
    size_t slash = p.rfind('/');
    // Creates the parents first, by recursion. The test for slash > 0 stops at the root: for /a
    // the parent would be an empty path, which fails.
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(p.substr(0, slash))) return false;
    // If mkdir fails because the folder has appeared in the meantime, the second test still
    // reports success. ResolvePath puts the new folder below a parent whose name differs only in
    // case.
    return ::mkdir(ResolvePath(p).c_str(), 0777) == 0 || DirectoryExists(p);
}

static size_t LastDelimiter(const std::string& path, const char* delims) {
    size_t p = path.find_last_of(delims);
    return p;
}

std::string ExtractFilePath(const std::string& path) {
    // The colon counts as a delimiter as well, so C:a.txt gives C: here and a.txt in
    // ExtractFileName.
    size_t p = LastDelimiter(path, "\\/:");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t p = LastDelimiter(path, "\\/:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
    // Searching for the path delimiters too keeps a dot in a folder name from counting: \a.b\c has
    // no extension, while x.tar.gz gives .gz.
    size_t p = LastDelimiter(path, ".\\/:");
    if (p == std::string::npos || path[p] != '.') return std::string();
    return path.substr(p);
}

std::string ExeName() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    // readlink writes no terminating zero, so the string is built from the length it returned.
    return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() { return ExtractFilePath(ExeName()); }

std::string GetEnvironmentVariable(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

std::string GetCurrentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string InOutErrorText(int osError) {
    switch (osError) {
        case ENOENT: return "File not found";
        case ENOTDIR: return "Path not found";
        case EMFILE:
        case ENFILE: return "Too many open files";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ELOOP: return "File access denied";
        default: return "I/O error " + std::to_string(osError);
    }
}

void RaiseInOutError(int osError) { throw EInOutError(InOutErrorText(osError)); }

int OpenFileForReading(const std::string& nativePath) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. Such files are then turned away by the
    // type test.
    int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) RaiseInOutError(errno);
    struct stat st;
    // Tests the open descriptor and not the path, so the answer is about the very file that will
    // be read. Anything but a regular file is reported as access denied.
    int err = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EACCES : 0;
    if (err != 0) {
        ::close(fd);
        RaiseInOutError(err);
    }
    return fd;
}

std::string ReadAllAndClose(int fd, uint64_t maxSize) {
    auto fail = [fd](int err) {
        ::close(fd);
        RaiseInOutError(err);
    };
    // The next bytes of the file into `into`; 0 at its end.
    auto readSome = [&](char* into, size_t most) -> size_t {
        for (;;) {
            const ssize_t n = ::read(fd, into, most);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) fail(errno);
        }
    };
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<uint64_t>(st.st_size) > maxSize) fail(EFBIG);
        const size_t size = static_cast<size_t>(st.st_size);
        ReserveOnLargePages(text, size);
        // The told size goes straight into the text, with no buffer between.
        text.resize(size);
        size_t got = 0;
        while (got < size)
            if (const size_t n = readSome(text.data() + got, size - got))
                got += n;
            else
                break;
        text.resize(got);
    }
    // What comes past the told size: a file that grew, or one whose size is not told.
    char buf[65536];
    while (const size_t n = readSome(buf, sizeof buf)) {
        if (n > maxSize - text.size()) fail(EFBIG);
        text.append(buf, n);
    }
    ::close(fd);
    return text;
}

std::string ReadFileBytes(const std::string& nativePath, uint64_t maxSize) {
    return ReadAllAndClose(OpenFileForReading(nativePath), maxSize);
}

std::string ReadStreamFile(const std::string& path, uint64_t maxSize) {
    try {
        // Failures to open, read errors and files above maxSize all arrive as EInOutError and
        // leave as EFOpenError with the path as the caller gave it.
        return ReadFileBytes(ResolvePath(path), maxSize);
    } catch (const EInOutError& e) {
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {path, e.Message()}));
    }
}
