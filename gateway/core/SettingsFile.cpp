/*
 * Keeps every setting as text in a map. parse fills the map from the file's lines, the typed
 * setters and getters go through setString and getString, and save writes the whole map back
 * through replaceFile. The network table supplies the key prefixes and the built-in host and port.
 * setDefaults writes those values, and readTransportSettings falls back on them. A store read from
 * a file gets no defaults at construction; only readTransportSettings makes up for its empty or
 * zero fields.
 */
#include "SettingsFile.h"

#include "TextHelpers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// The machine's code page is UTF-8 here.
constexpr int kUtf8CodePage = 65001;

// One row of the network table: the prefix that each key of the network starts with, the built-in
// port and host, and whether a code page is stored.
struct Network {
    const char* prefix; // the network's key prefix: AIM's keys begin with "AOL"
    int port;
    const char* host;
    bool hasCodePage;
};

// Indexed by network id: 0 ICQ, 1 MSN, 2 AIM, 3 Yahoo.
constexpr Network kNetworks[] = {
    {"ICQ", 5190, "login.icq.com", true},
    {"MSN", 1863, "messenger.hotmail.com", false},
    {"AOL", 5190, "login.oscar.aol.com", true},
    {"Yahoo", 5050, "scs.msg.yahoo.com", false},
};

// Null for an id outside the table, and each caller here then writes or reads nothing for that
// network.
const Network* networkOf(int id) {
    return id >= 0 && id < static_cast<int>(std::size(kNetworks)) ? &kNetworks[id] : nullptr;
}

// The prefix, an underscore and the name: the port of network 2 is stored under AOL_port.
std::string key(const Network& network, const char* name) {
    return std::string(network.prefix) + "_" + name;
}

// What the system can convert from.
bool isValidCodePage(int codePage) {
    // The UTF-8 code page is accepted without asking iconv; 0 and negative numbers are refused, so
    // a stored code page 0 reads back as UTF-8.
    if (codePage == kUtf8CodePage)
        return true;
    if (codePage <= 0)
        return false;
    // Any other number is tried as iconv's CP name, for example 1251 as CP1251. It counts only
    // when a conversion to UTF-8 can be opened, and that conversion is closed again at once.
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

// Closes its descriptor when it leaves scope, so each early return in replaceFile releases the
// temporary file's descriptor; a negative descriptor is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded (the last write error shows here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops because write may take only part of the data; a call interrupted by a signal is retried,
// and any other error gives false.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new owner-only file in the same folder, renamed over the old one when it is complete.
bool replaceFile(const std::string& fileName, const std::string& data) {
    // mkostemp needs a writable, NUL-ended template whose last six characters are X. It replaces
    // them in place, so temp then names the file it created.
    std::vector<char> temp(fileName.begin(), fileName.end());
    const std::string suffix = ".XXXXXX";
    temp.insert(temp.end(), suffix.begin(), suffix.end());
    temp.push_back('\0');
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC)); // mode 0600
    if (fd.get() < 0)
        return false;
    // fsync comes before the rename so the data is on disk before the new file takes the old name.
    const bool written = writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    // On any failure the temporary file is removed rather than left beside the settings file.
    if (!fd.close() || !written || std::rename(temp.data(), fileName.c_str()) != 0) {
        ::unlink(temp.data());
        return false;
    }
    return true;
}

} // namespace

// This store has no file name, so the destructor's save writes nothing.
CSettingsFile::CSettingsFile() {
    setNetworkDefaults();
}

CSettingsFile::CSettingsFile(std::string fileName) : fileName(std::move(fileName)) {
    // Opened in binary so the CR characters reach parse, which strips them itself.
    std::ifstream in(this->fileName, std::ios::binary);
    if (!in) {
        setNetworkDefaults();
        return;
    }
    std::ostringstream content;
    content << in.rdbuf();
    parse(content.str());
}

CSettingsFile::~CSettingsFile() {
    // Saves on every destruction, whether or not anything changed; the result is not looked at.
    save();
}

void CSettingsFile::parse(const std::string& content) {
    size_t start = 0;
    while (start < content.size()) {
        // The last line needs no line feed: its end then runs to the end of the content.
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        // Strips the CR of a CR LF ending so that values don't carry it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Splits at the first colon only: the line a:b:c gives key a and value b:c. A line with no
        // colon is skipped, and a later line with the same key replaces the earlier one.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        values[line.substr(0, colon)] = line.substr(colon + 1);
    }
}

bool CSettingsFile::save() const {
    if (fileName.empty())
        return false;
    std::string data;
    // The map iterates in key order, so the file comes out sorted by key, with each line ended by
    // CR LF.
    for (const auto& [k, v] : values)
        data += k + ":" + v + "\r\n";
    return replaceFile(fileName, data);
}

void CSettingsFile::setString(const std::string& key, const std::string& value) {
    // A line break ends a value, as in the client's ini files: what follows it would be read
    // back as a key of its own.
    values[key] = value.substr(0, value.find_first_of("\r\n"));
}

void CSettingsFile::setInt(const std::string& key, int value) {
    values[key] = std::to_string(value);
}

std::string CSettingsFile::getString(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

int CSettingsFile::getInt(const std::string& key) const {
    return stringToInt(getString(key));
}

// Only writes these keys; other keys already in the map are left as they are.
void CSettingsFile::setDefaults(int section) {
    if (section == SectionOptions) {
        for (const char* option :
             {"Keep_alive", "With_groups", "Online_only", "Sound_on_message", "Save_history"})
            setInt(option, 0);
        return;
    }
    // Section numbers 0 to 3 are also network ids, so the network table answers for them.
    const Network* network = networkOf(section);
    if (network == nullptr)
        return;
    setString(key(*network, "host"), network->host);
    setString(key(*network, "login"), "");
    setString(key(*network, "passwd"), "");
    setInt(key(*network, "port"), network->port);
    if (network->hasCodePage)
        setInt(key(*network, "codepage"), 0);
}

void CSettingsFile::setNetworkDefaults() {
    for (int section = SectionIcq; section <= SectionYahoo; ++section)
        setDefaults(section);
}

void CSettingsFile::storeTransportSettings(const CTransportSettings& settings) {
    const Network* network = networkOf(settings.getNetworkId());
    if (network == nullptr)
        return;
    setString(key(*network, "host"), settings.getHost());
    setString(key(*network, "login"), settings.getLogin());
    setString(key(*network, "passwd"), settings.getPassword());
    setInt(key(*network, "port"), settings.getPort());
    // setDefaults never writes attempts, so a fresh store reads attempts as 0, which
    // readTransportSettings turns into 3.
    setInt(key(*network, "attempts"), settings.getAttempts());
    if (network->hasCodePage)
        setInt(key(*network, "codepage"), settings.getCodePage());
}

// Each field falls back on its own. For example, a missing or 0 port for network 0 gives 5190,
// while a stored host is kept.
CTransportSettings CSettingsFile::readTransportSettings(int networkId) const {
    const Network* network = networkOf(networkId);
    if (network == nullptr)
        return CTransportSettings(-1, "", -1, "", "", 1, 1, 0);

    std::string host = getString(key(*network, "host"));
    if (host.empty())
        host = network->host;
    // No account is built in: an empty login or password stays empty.
    const std::string login = getString(key(*network, "login"));
    const std::string password = getString(key(*network, "passwd"));
    int port = getInt(key(*network, "port"));
    if (port == 0)
        port = network->port;
    // Status is only read here; an absent key reads as 0 and becomes 1.
    int status = getInt(key(*network, "status"));
    if (status == 0)
        status = 1;
    int attempts = getInt(key(*network, "attempts"));
    if (attempts == 0)
        attempts = 3;
    int codePage = 0;
    if (network->hasCodePage) {
        codePage = getInt(key(*network, "codepage"));
        // A code page that cannot be converted, including 0, becomes the UTF-8 code page; networks
        // without a code page keep 0.
        if (!isValidCodePage(codePage))
            codePage = kUtf8CodePage;
    }
    return CTransportSettings(networkId, host, port, login, password, status, attempts, codePage);
}
