#include "core/secure_store_warmup.h"

#include "platform/time/timing.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#if !defined(Q_OS_LINUX)

std::shared_ptr<TokenStore> warmUpSecureStore(const QString& service)
{
    return std::make_shared<SecureTokenStore>(service);
}

#else

namespace {

using Answer = TokenLookUp;

class WarmedTokenStore final : public TokenStore {
public:
    WarmedTokenStore(const QString& service, qint64 longestWaitMs)
        : _inner(std::make_shared<SecureTokenStore>(service)), _mailbox(takeTokenLookUp(service))
    {
        _receiver = new QObject;
        // A store that does not answer holds nobody for long: the read then asks on its own.
        QTimer::singleShot(timing::ms(longestWaitMs), _receiver, [this] { _settle(); });
        const std::lock_guard lock(_mailbox->mutex);
        // Runs on the worker's thread, and only while the store exists.
        _mailbox->tell = [receiver = _receiver, this] {
            QMetaObject::invokeMethod(
                receiver, [this] { _settle(); }, Qt::QueuedConnection);
        };
        // An early look-up may have answered already.
        if (_mailbox->answer)
            _mailbox->tell();
    }

    ~WarmedTokenStore() override
    {
        {
            const std::lock_guard lock(_mailbox->mutex);
            _mailbox->tell = nullptr;
        }
        delete _receiver;
    }

    QCoro::Task<std::optional<TokenPair>> read() override
    {
        if (!_settled)
            co_await UntilSettled{this};
        if (std::optional<Answer> answer = std::exchange(_answer, std::nullopt)) {
            if (answer->unusable) {
                qWarning("The secure store could not be read");
                setUnusable();
            }
            co_return std::move(answer->tokens);
        }
        const std::optional<TokenPair> tokens = co_await _inner->read();
        if (_inner->unusable())
            setUnusable();
        co_return tokens;
    }

    QCoro::Task<> write(QString access, QString refresh) override
    {
        _changed = true; // the worker's answer is no longer what the store holds
        _answer.reset();
        co_await _inner->write(std::move(access), std::move(refresh));
    }

    QCoro::Task<> clear() override
    {
        _changed = true;
        _answer.reset();
        co_await _inner->clear();
    }

private:
    struct UntilSettled {
        WarmedTokenStore* store;
        bool await_ready() const noexcept { return store->_settled; }
        void await_suspend(std::coroutine_handle<> h) { store->_waiting.push_back(h); }
        void await_resume() const noexcept {}
    };

    // The worker's answer is in, or the wait is over: the reads go on.
    void _settle()
    {
        if (_settled)
            return;
        _settled = true;
        {
            const std::lock_guard lock(_mailbox->mutex);
            if (!_changed && _mailbox->answer && _mailbox->answer->sure)
                _answer = std::move(_mailbox->answer);
        }
        for (std::coroutine_handle<> h : std::exchange(_waiting, {}))
            h.resume();
    }

    std::shared_ptr<SecureTokenStore> _inner;
    std::shared_ptr<LookUpMailbox> _mailbox;
    QObject* _receiver = nullptr;
    bool _settled = false;
    bool _changed = false;         // written or cleared since the worker looked
    std::optional<Answer> _answer; // taken by the first read
    std::vector<std::coroutine_handle<>> _waiting;
};

} // namespace

std::shared_ptr<TokenStore> warmUpSecureStore(const QString& service)
{
    if (!keychainUsesSecretService())
        return std::make_shared<SecureTokenStore>(service);
    constexpr qint64 longestWait = 1500;
    return std::make_shared<WarmedTokenStore>(service, longestWait);
}

#endif
