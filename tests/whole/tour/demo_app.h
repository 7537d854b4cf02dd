#pragma once
// The program a person runs, in this process: the demo server on a loopback port and the real
// client (route table, Api, live connection) in a window against it, signed in by its form.
// Shared by the tour's tests and the resize benchmark.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

#include "app.h"
#include "kit/theme.h"
#include "core/api.h"
#include "core/services.h"
#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "demo.h"
#include "kit/inputs.h"
#include "kit/buttons.h"
#include "kit/loaded.h"
#include "platform/router/router.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/wait.h"

namespace tour {

class DemoApp {
public:
    struct Answer {
        QByteArray method;
        QString path;
        int status;
    };
    QList<Answer> answers; // every reply of the demo, in order

    // Starts the demo and shows the client at `size`; false with the reason in `why`.
    bool start(QSize size, QString* why)
    {
        demo::Options o;
        o.seedDir = QStringLiteral(VELMO_DEMO_SEED);
        o.quiet = true;
        o.onReply = [this](const QByteArray& method, const QString& path, int status) {
            answers << Answer{method, path, status};
        };
        _world = std::make_unique<demo::World>(o);
        if (!_world->load(why))
            return false;
        _server = demo::startServer(*_world, 0, why);
        if (!_server)
            return false;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*_server));
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            core::serverProvider.overrideWithValue(base),
            core::prefsProvider.overrideWithValue(core::Prefs::openFile(_dir.filePath(QStringLiteral("prefs.ini")))),
            core::tokenStoreProvider.overrideWithValue(
                std::shared_ptr<core::TokenStore>(std::make_shared<test::MemoryTokenStore>()))});
        _window = test::showApp(*_box, size);
        return true;
    }

    ~DemoApp()
    {
        _window.reset();
        if (_box)
            core::closeServices(*_box); // a request under way ends while its providers exist
        _box.reset();
        _server.reset();
    }

    QWidget* window() const { return _window.get(); }
    platform::state::Container& box() const { return *_box; }
    std::shared_ptr<platform::router::Router> router() const { return _box->read(app::routerProvider); }

    // Signs in through the form and waits for home and the live connection.
    bool signIn(const QString& email)
    {
        if (!test::waitUntil([&] { return router()->location() == QLatin1String("/signin"); }))
            return false;
        for (const char* name : {"signIn.email", "signIn.password"}) {
            kit::VeField* field = shown<kit::VeField>(QString::fromLatin1(name));
            if (!field)
                return false;
            field->lineEdit()->clear();
            QTest::keyClicks(field->lineEdit(),
                             name == QLatin1String("signIn.email") ? email : QStringLiteral("velmo-demo"));
        }
        auto* submit = shown<QAbstractButton>(QStringLiteral("signIn.submit"));
        if (!submit)
            return false;
        QTest::mouseClick(submit, Qt::LeftButton);
        if (!test::waitUntil([&] { return router()->location() == QLatin1String("/home"); }))
            return false;
        auto live = _box->read(core::realtimeProvider);
        return test::waitUntil([&] { return live->connected(); });
    }

    // The shown widget of that name and type, once there is one (within 2 s), else null.
    template<class T = QWidget>
    T* shown(const QString& name) const
    {
        T* found = nullptr;
        test::waitUntil(
            [&] {
                for (T* w : _window->findChildren<T*>(name))
                    if (w->isVisible())
                        found = w;
                return found != nullptr;
            },
            2000);
        return found;
    }

    // Anything shown still loading: a loaded view in its loading state or a spinner.
    bool loading() const
    {
        for (kit::LoadedBase* l : _window->findChildren<kit::LoadedBase*>())
            if (l->isVisible() && l->view() == kit::LoadedBase::View::loading)
                return true;
        for (kit::Spinner* s : _window->findChildren<kit::Spinner*>())
            if (s->isVisible())
                return true;
        return false;
    }

    // Settled twice in a row: a screen may start its fetch a turn after it is built.
    bool settle(int ms = 5000) const
    {
        bool settled = false;
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(20);
            settled = test::waitUntil([&] { return !loading(); }, ms);
        }
        return settled;
    }

private:
    std::unique_ptr<demo::World> _world;
    demo::ServerPtr _server;
    QTemporaryDir _dir;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;
};

} // namespace tour
