#pragma once
// A project's meeting notes: the kind filter, one card per meeting, and "Add meeting notes"
// while the project is not closed.
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/state/state.h"

namespace kit {
class Holder;
}

namespace screens::meetings {

// The one kind filter of every meeting list ("all", "team", "client"); back to "all" once no
// list watches it.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _meetingFilter;

class MeetingsScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit MeetingsScreen(QString id, QWidget* parent = nullptr);
    ~MeetingsScreen() override;

    const QString& id() const { return _id; }

private:
    void rebuild();
    void frame(const QString& title, bool footer);

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QWidget* _screen = nullptr;
    QWidget* _seg = nullptr;
    kit::Holder* _list = nullptr;
    QString _title;
    bool _footer = false;
    bool _framed = false;
};

} // namespace screens::meetings
