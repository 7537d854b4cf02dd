#pragma once
// A token store whose read waits until the test opens it, so that a test can look at the
// application while the session is still starting.
#include <QObject>
#include <QCoro/QCoroSignal>

#include "core/api.h"

namespace test {

class GatedTokenStore final : public QObject, public core::TokenStore {
    Q_OBJECT
public:
    std::optional<core::TokenPair> tokens;

    explicit GatedTokenStore(std::optional<core::TokenPair> held = std::nullopt) : tokens(std::move(held)) {}

    // Lets every waiting and later read through.
    void open()
    {
        _open = true;
        emit opened();
    }

    QCoro::Task<std::optional<core::TokenPair>> read() override
    {
        if (!_open)
            co_await qCoro(this, &GatedTokenStore::opened);
        co_return tokens;
    }
    QCoro::Task<> write(QString access, QString refresh) override
    {
        tokens = core::TokenPair{std::move(access), std::move(refresh)};
        co_return;
    }
    QCoro::Task<> clear() override
    {
        tokens.reset();
        co_return;
    }

signals:
    void opened();

private:
    bool _open = false;
};

} // namespace test
