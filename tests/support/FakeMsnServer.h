#pragma once
// A scripted MSN server (dispatch, notification or switchboard) on 127.0.0.1, port chosen by the
// kernel, served on a thread of its own. It serves any number of client connections at once,
// reads each command line the clients send (with the payload of MSG and QRY, whose length is in
// the line) and answers through the handler of the command's verb. Lines are written with
// MsnLines, never with the product's code. Every command is recorded.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test::msn {

struct MsnCommand {
    // The line's words (the verb first), without CR LF.
    std::vector<std::string> words;
    // The bytes after the line that its length announced (MSG, QRY).
    std::string payload;
    // The client connection it came on: 0 for the first accepted, and so on.
    int connection = 0;

    std::string verb() const { return words.empty() ? std::string() : words[0]; }
    std::string word(size_t i) const { return i < words.size() ? words[i] : std::string(); }
    // The words joined by blanks.
    std::string line() const;
};

// A reply that makes the server close the connection after the bytes before it.
inline const std::string kCloseConnection = std::string("\0close", 6);

class FakeMsnServer {
public:
    // The bytes to send back, in order (nothing for no answer).
    using Handler = std::function<std::vector<std::string>(const MsnCommand&)>;

    FakeMsnServer();
    ~FakeMsnServer();
    FakeMsnServer(const FakeMsnServer&) = delete;
    FakeMsnServer& operator=(const FakeMsnServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Before start.
    void on(const std::string& verb, Handler handler);
    void start();

    // Thread-safe: sent on the connection (the last accepted for -1) on the server's next turn.
    void push(const std::string& bytes, int connection = -1);
    // Everything pushed so far has been written to the client (or dropped with a client that went).
    bool pushesWritten() const { return written_ == pushes_; }
    // Thread-safe: the server closes the connection on its next turn.
    void closeClient(int connection = -1);
    // Thread-safe: while on, every new client is refused, as by a server that is down.
    void refuseClients(bool on) { refusing_ = on; }
    // Thread-safe: from the server's next turn on, the connection (the last accepted for -1) is
    // kept open and its commands are read and dropped, unanswered, as by a server that has hung.
    void stopAnswering(int connection = -1);

    // Thread-safe copies of what has happened so far.
    std::vector<MsnCommand> received() const;
    // The commands of one verb, in order.
    std::vector<MsnCommand> commands(const std::string& verb) const;
    std::vector<std::string> verbs(int connection = -1) const;
    int connections() const { return connections_; }
    int openConnections() const;

private:
    struct Client {
        int fd = -1;
        int index = 0;
        std::string buffer;
        bool silent = false;
    };

    void serve();
    // Takes every whole command from the client's buffer.
    void takeCommands(Client& client);
    void send(Client& client, const std::vector<std::string>& replies);
    void wake();

    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::map<std::string, Handler> handlers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<bool> refusing_{false};
    mutable std::mutex mutex_;
    std::vector<MsnCommand> received_;
    std::vector<std::pair<int, std::string>> pushed_;
    std::atomic<uint64_t> pushes_{0};
    std::atomic<uint64_t> written_{0};
    std::vector<int> closeRequests_;
    std::vector<int> silenceRequests_;
    std::vector<Client> clients_;
};

} // namespace kavio::test::msn
