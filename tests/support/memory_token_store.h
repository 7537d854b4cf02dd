#pragma once
// A token store in memory for tests: what was written, how often, and a switch to make the
// store fail like an unusable secure store.
#include "core/api.h"

namespace test {

class MemoryTokenStore final : public core::TokenStore {
public:
    std::optional<QString> access;
    std::optional<QString> refresh;
    int reads = 0;
    int writes = 0;
    int clears = 0;
    bool failWrites = false;
    bool failClears = false;
    bool failReads = false; // like a missing or locked secure store
    platform::keyring::KeyringState failingAs =
        platform::keyring::KeyringState::missing; // what a failed read or write says of the store

    MemoryTokenStore() = default;
    MemoryTokenStore(QString a, QString r) : access(std::move(a)), refresh(std::move(r)) {}

    QCoro::Task<std::optional<core::TokenPair>> read() override
    {
        ++reads;
        if (failReads) {
            setKeyring(failingAs);
            co_return std::nullopt;
        }
        setKeyring(platform::keyring::KeyringState::unlocked);
        if (!access || !refresh)
            co_return std::nullopt;
        co_return core::TokenPair{*access, *refresh};
    }

    QCoro::Task<> write(QString a, QString r) override
    {
        ++writes;
        if (failWrites) {
            setKeyring(failingAs);
            throw core::TokenStoreError("write refused");
        }
        setKeyring(platform::keyring::KeyringState::unlocked);
        access = std::move(a);
        refresh = std::move(r);
        co_return;
    }

    QCoro::Task<> clear() override
    {
        ++clears;
        if (failClears)
            throw core::TokenStoreError("clear refused");
        access.reset();
        refresh.reset();
        co_return;
    }
};

} // namespace test
