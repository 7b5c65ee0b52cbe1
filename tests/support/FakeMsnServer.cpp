/*
 * Runs the MSN fake as one poll loop over the listener, an eventfd and every client socket. Test
 * threads never write to client sockets: push, closeClient and stopAnswering queue requests under
 * mutex_ and write the eventfd, and the loop applies them on its next turn. Bytes from each client
 * are buffered per connection and cut into commands. Each command is recorded, then answered by
 * the handler for its verb; handlers_ is read on the server thread without the lock, so handlers
 * are set before start.
 */
#include "FakeMsnServer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace kavio::test::msn {

namespace {

// Splits on single blanks: "A  B" gives {"A", "", "B"}, a trailing blank adds an empty last word,
// and an empty line gives {""}.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t blank = line.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(line.substr(start));
            break;
        }
        words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

// The payload length a client's command announces: MSG id ack length, QRY id client length.
size_t payloadLength(const std::vector<std::string>& words) {
    // "MSG 3 N 120" announces 120 payload bytes; other verbs, or a length that is not a number,
    // give 0.
    if (words.size() >= 4 && (words[0] == "MSG" || words[0] == "QRY"))
        return static_cast<size_t>(std::strtoul(words[3].c_str(), nullptr, 10));
    return 0;
}

} // namespace

std::string MsnCommand::line() const {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i)
        out += (i ? " " : "") + words[i];
    return out;
}

// The zeroed address leaves the port 0, so the kernel picks one and getsockname reads it back.
FakeMsnServer::FakeMsnServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 8) != 0)
        throw std::runtime_error("FakeMsnServer: cannot listen");
    socklen_t n = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    // The eventfd lets other threads cut short the loop's poll wait.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// stop_ and a wake end the loop before the thread is joined; client sockets are closed only once
// the thread is done with them.
FakeMsnServer::~FakeMsnServer() {
    stop_ = true;
    wake();
    if (thread_.joinable())
        thread_.join();
    for (Client& c : clients_)
        ::close(c.fd);
    ::close(listenFd_);
    ::close(wakeFd_);
}

void FakeMsnServer::on(const std::string& verb, Handler handler) {
    handlers_[verb] = std::move(handler);
}

void FakeMsnServer::start() {
    thread_ = std::thread([this] { serve(); });
}

void FakeMsnServer::wake() {
    const uint64_t one = 1;
    // Adds 1 to the eventfd counter; the write result is not needed.
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

// pushes_ grows under the same lock as the queue, which is what lets serve compare written_
// against it.
void FakeMsnServer::push(const std::string& bytes, int connection) {
    {
        std::lock_guard lock(mutex_);
        pushed_.emplace_back(connection, bytes);
        ++pushes_;
    }
    wake();
}

void FakeMsnServer::closeClient(int connection) {
    {
        std::lock_guard lock(mutex_);
        closeRequests_.push_back(connection);
    }
    wake();
}

void FakeMsnServer::stopAnswering(int connection) {
    {
        std::lock_guard lock(mutex_);
        silenceRequests_.push_back(connection);
    }
    wake();
}

std::vector<MsnCommand> FakeMsnServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<MsnCommand> FakeMsnServer::commands(const std::string& verb) const {
    std::lock_guard lock(mutex_);
    std::vector<MsnCommand> out;
    for (const MsnCommand& c : received_) {
        if (c.verb() == verb)
            out.push_back(c);
    }
    return out;
}

std::vector<std::string> FakeMsnServer::verbs(int connection) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // -1 selects the last accepted connection, -2 every connection.
    const int last = connections_ - 1;
    for (const MsnCommand& c : received_) {
        if (connection == -2 || c.connection == (connection == -1 ? last : connection))
            out.push_back(c.verb());
    }
    return out;
}

int FakeMsnServer::openConnections() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(clients_.size());
}

void FakeMsnServer::send(Client& client, const std::vector<std::string>& replies) {
    for (const std::string& r : replies) {
        // The close marker shuts the socket down, and any replies after it are never sent.
        if (r == kCloseConnection) {
            ::shutdown(client.fd, SHUT_RDWR);
            return;
        }
        size_t done = 0;
        while (done < r.size()) {
            // MSG_NOSIGNAL keeps a gone client from raising SIGPIPE; a failed send drops the
            // remaining replies.
            const ssize_t n = ::send(client.fd, r.data() + done, r.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
}

void FakeMsnServer::takeCommands(Client& client) {
    for (;;) {
        const size_t end = client.buffer.find("\r\n");
        if (end == std::string::npos)
            return;
        MsnCommand command;
        command.words = split(client.buffer.substr(0, end));
        command.connection = client.index;
        const size_t length = payloadLength(command.words);
        // A command waits until its whole payload is buffered: "MSG 1 U 5\r\nhel" stays until "lo"
        // arrives.
        if (client.buffer.size() < end + 2 + length)
            return;
        command.payload = client.buffer.substr(end + 2, length);
        client.buffer.erase(0, end + 2 + length);
        {
            std::lock_guard lock(mutex_);
            received_.push_back(command);
        }
        // A verb with no handler is recorded but gets no answer.
        const auto h = handlers_.find(command.verb());
        if (h != handlers_.end())
            send(client, h->second(command));
    }
}

void FakeMsnServer::serve() {
    while (!stop_) {
        // The poll set is rebuilt each turn, since clients come and go; entries 0 and 1 are the
        // listener and the eventfd.
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        for (const Client& c : clients_)
            fds.push_back({c.fd, POLLIN, 0});
        // The 200 ms timeout lets the loop check stop_ when nothing happens.
        if (::poll(fds.data(), fds.size(), 200) < 0)
            continue;
        if (fds[1].revents) {
            uint64_t v;
            // Reading resets the eventfd counter, so wakes that came together are handled in one
            // pass.
            [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
            std::vector<std::pair<int, std::string>> pushed;
            std::vector<int> closes;
            std::vector<int> silences;
            uint64_t taken = 0;
            {
                std::lock_guard lock(mutex_);
                pushed.swap(pushed_);
                closes.swap(closeRequests_);
                silences.swap(silenceRequests_);
                // The count is taken together with the swap, so written_ never gets ahead of the
                // pushes actually taken.
                taken = pushes_;
            }
            const int last = connections_ - 1;
            // Silences are applied before pushes, so bytes pushed to a connection silenced in the
            // same turn are dropped.
            for (int connection : silences) {
                for (Client& c : clients_) {
                    if (c.index == (connection == -1 ? last : connection))
                        c.silent = true;
                }
            }
            for (auto& [connection, bytes] : pushed) {
                for (Client& c : clients_) {
                    if (c.index == (connection == -1 ? last : connection) && !c.silent)
                        send(c, {bytes});
                }
            }
            written_ = taken;
            // Closes come after pushes, so bytes pushed before a close still go out.
            for (int connection : closes) {
                for (Client& c : clients_) {
                    if (c.index == (connection == -1 ? last : connection))
                        ::shutdown(c.fd, SHUT_RDWR);
                }
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const auto it = std::find_if(clients_.begin(), clients_.end(),
                                         [&](const Client& c) { return c.fd == fds[i].fd; });
            char buf[4096];
            const ssize_t n = ::recv(it->fd, buf, sizeof buf, 0);
            // A closed or failed client is erased under the lock because openConnections reads
            // clients_ from other threads.
            if (n <= 0) {
                ::close(it->fd);
                std::lock_guard lock(mutex_);
                clients_.erase(it);
                continue;
            }
            // What was read is acknowledged now, before its commands are seen, as a server that
            // has nothing to send back at once does: once a test sees a command, its bytes have left
            // the client. A delayed acknowledgement would keep them leaving for many virtual seconds.
            const int one = 1;
            ::setsockopt(it->fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            // A silent client's bytes are read, so the connection stays open, and then thrown away
            // unrecorded.
            if (it->silent)
                continue;
            it->buffer.append(buf, static_cast<size_t>(n));
            takeCommands(*it);
        }
        if (fds[0].revents) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && refusing_) {
                refuse(fd);
            } else if (fd >= 0) {
                std::lock_guard lock(mutex_);
                // connections_++ numbers clients 0, 1, 2 in accept order; a number is never reused
                // after its client goes.
                clients_.push_back({fd, connections_++, {}});
            }
        }
    }
}

} // namespace kavio::test::msn
