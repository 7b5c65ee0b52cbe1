#pragma once
// The Yahoo login answer: the two 50-character texts that answer the server's challenge, built
// from MD5 and MD5-crypt hashes of the password, a search over MD5 digests and the transforms of
// the table object.
#include "BaseServer.h"
#include "YahooAuthTable.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CYahooAuth : public virtual BaseServer {
public:
    static constexpr const char* kCryptSalt = "_2S43d5f";
    static constexpr int kAnswerLength = 50;

    // Both answers, or the reason the challenge cannot be answered.
    struct Answers {
        std::string answer6;
        std::string answer96;
        std::string failure;
        // The failure is a transform table that was needed and is not loaded.
        bool tableMissing = false;
        bool ok() const { return failure.empty(); }
    };

    // What the challenge leads to before the hashes: the key (after its transform), and whether
    // the first SHA-1 counts one bit short.
    struct Key {
        std::vector<uint8_t> bytes;
        bool bitShort = false;
        int table = -1;
        int depth = -1;
        std::string failure;
        bool tableMissing = false;
    };

    CYahooAuth();
    ~CYahooAuth() override;

    void setOwner(IYahooOwner* owner);
    CYahooAuthTable& authTable() { return *table_; }

    static std::string toY64(std::span<const uint8_t> bytes);
    static std::string toY64(std::string_view bytes);
    static std::string fromY64(std::string_view text);
    static std::string yahooCrypt(std::string_view password);

    // The login is accepted and not used.
    Answers answers(const std::string& login, const std::string& password,
                    const std::string& challenge) const;
    std::string answer6(const std::string& login, const std::string& password,
                        const std::string& challenge) const;
    std::string answer96(const std::string& login, const std::string& password,
                         const std::string& challenge) const;
    std::string oldAnswer6(const std::string& login, const std::string& password,
                           const std::string& challenge) const;
    std::string oldAnswer96(const std::string& login, const std::string& password,
                            const std::string& challenge) const;

    // Steps of the answer, open to tests.
    Key challengeKey(const std::string& challenge) const;
    static std::string answerText(const std::string& hashText, const Key& key);

    static bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
    static int indexOf(std::string_view text, uint8_t c);
    static std::array<uint8_t, 4> toLittleEndian(uint32_t value);

private:
    std::string oldAnswer(const std::string& login, const std::string& hash,
                          const std::string& challenge) const;

    std::unique_ptr<CYahooAuthTable> table_;
};
