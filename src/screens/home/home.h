#pragma once
// The Home tab: the greeting, the company and, on the phone, search, the inbox and the
// profile; then the panels of the user's work (mine or everyone's tasks, the tasks given,
// and for the owner what waits, the running projects and the team today).
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/state/state.h"
#include "kit/foundation/pressable.h"

#include "api/models/tasks.h"
#include "kit/loaded.h"
#include "scaffold/screen.h"

namespace core {
class Prefs;
}
namespace kit::foundation {
class VText;
}
namespace platform::state {
class ConsumerRef;
}

namespace screens::home {

// The mine/all choice, "mine" or "all", kept on the machine under "home_whose". Lives for the
// whole run from its first read.
class Whose : public platform::state::StateNotifier<QString> {
public:
    explicit Whose(std::shared_ptr<core::Prefs> prefs);
    void set(const QString& whose);

private:
    std::shared_ptr<core::Prefs> _prefs;
};
extern const platform::state::NotifierProvider<Whose> whoseProvider;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    scaffold::Screen* screen() const { return _screen; }
    kit::Loaded<api::models::MyWork>* loaded() const { return _loaded; }

private:
    void rebuild();
    void buildScreen(bool wide);
    QWidget* body(bool wide);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    kit::Loaded<api::models::MyWork>* _loaded = nullptr;
    // What the last value put in the loaded body.
    QList<QPointer<QWidget>> _panels;
    bool _wide = false;
    QString _title;    // the greeting the wide frame was built with
    QString _subtitle; // and the date
};

// The chosen organisation's name after the app's mark; with two or more organisations a tap
// asks "Which company?".
class OrgTitle : public kit::foundation::Pressable {
    Q_OBJECT
public:
    explicit OrgTitle(QWidget* parent = nullptr);
    ~OrgTitle() override;
    QString name() const;
    bool canSwitch() const { return _switch; }

private:
    void rebuild();
    void choose();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::foundation::VText* _name;
    QWidget* _more;
    bool _switch = false;
};

// The phone's three actions: search, the inbox bell with its unread count, the avatar.
QList<QWidget*> homeActions(QWidget* context);

} // namespace screens::home
