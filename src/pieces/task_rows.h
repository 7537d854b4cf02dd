#pragma once
// How every list shows tasks: the eight groups they are sorted into, the groups under their
// titles, and the task row with its lamp, tags and notes; beside them the small pieces that
// screens across the system reuse (GroupTitle with its CountDot, Fact, WaitRow, Switcher).
//
//   col->add(new TaskGroups({.tasks = list, .myId = me, .showPerson = true}));
//   col->add(new GroupTitle({.title = "Late", .count = 3}));
//   tabs = new Switcher<QString>({.options = {{"mine", "Mine"}, {"all", "Everyone"}},
//                                 .selected = _tab, .onChanged = [this](const QString& t) { ... }});
#include "api/models/tasks.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/options.h"
#include "kit/status.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kit {
class VeColors;
}
class QVariantAnimation;
namespace kit::foundation {
class ColLayout;
class VText;
} // namespace kit::foundation
namespace kit {
class Opener;
}
namespace platform::state {
class ConsumerRef;
}
namespace scaffold {
class Avatar;
}

namespace pieces {

namespace task_widgets {

struct TaskGroup {
    QString title;
    QList<api::models::TaskCard> tasks;
};

// The group titles, in their fixed order.
const QStringList& groupTitles();

// The non-empty groups in the fixed order; each task in the first group whose rule it meets,
// in the input's order; a status outside the rules falls into none.
QList<TaskGroup> groupTasks(const QList<api::models::TaskCard>& tasks, const QString& myId);

} // namespace task_widgets

// A count in a pill 22 high, at least 22 wide, in the button colours.
class CountDot : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        qint64 count = 0;
    };
    explicit CountDot(Fields fields, QWidget* parent = nullptr);
    QString text() const { return QString::number(_f.count); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    Fields _f;
};

// A heading (18, semi-bold), its CountDot 10 after it, and an optional part at the right end.
class GroupTitle : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title = {};
        std::optional<qint64> count = {};
        QWidget* trailing = nullptr;
    };
    explicit GroupTitle(Fields fields, QWidget* parent = nullptr);
    kit::foundation::VText* titleText() const { return _title; }
    CountDot* countDot() const { return _dot; }

private:
    kit::foundation::VText* _title;
    CountDot* _dot = nullptr;
};

// One short fact: an avatar (then 6) or an icon of 16 (then 5), and the text (14, at most two
// lines), all in the fact's colour (ink2 by default); only as wide as its content.
class Fact : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        kit::foundation::Icon icon = kit::foundation::Icon::none;
        QString text = {};
        std::optional<QColor> colour = {};
        scaffold::Avatar* avatar = nullptr; // the fact takes it; it stands in place of the icon
    };
    explicit Fact(Fields fields, QWidget* parent = nullptr);
    QString text() const;
    QColor colour() const;
    kit::foundation::VText* textView() const { return _text; }

private:
    void restyle();
    Fields _f;
    kit::foundation::VText* _text;
    QWidget* _icon = nullptr;
};

// A row that asks for attention: the icon in a 44 circle of the lamp's colours, the title
// (16, semi-bold), an optional subtitle, a chevron. "amber" reads as the lamp "waiting".
class WaitRow : public kit::VeRow {
    Q_OBJECT
public:
    struct Fields {
        kit::foundation::Icon icon = kit::foundation::Icon::none;
        QString title = {};
        std::optional<QString> subtitle = {};
        std::function<void()> onTap = {};
        QString tone = QStringLiteral("waiting");
    };
    explicit WaitRow(Fields fields, QWidget* parent = nullptr);
    // The lamp word the colours come from.
    QString lampWord() const;

private:
    Fields _f;
};

// Tabs as equal segments on a 48-high track; the chosen one on the surface. A tap on any
// segment, the chosen one too, calls onChanged.
class SwitcherBase : public QWidget {
    Q_OBJECT
public:
    SwitcherBase(const QStringList& labels, int selected, qreal height, QWidget* parent = nullptr);
    QList<kit::foundation::Pressable*> segments() const { return _segments; }
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    std::function<void(int)> _tapped;

private:
    QRectF segmentRect(int i) const;
    QStringList _labels;
    QList<kit::foundation::Pressable*> _segments;
    int _selected;
    qreal _height;
    qreal _shown; // the highlight's position, animated between segments
    QVariantAnimation* _anim;
};

template<class T>
class Switcher : public SwitcherBase {
public:
    struct Fields {
        kit::OptionItems<T> options = {};
        T selected = {};
        std::function<void(const T&)> onChanged = {};
        qreal height = 48;
    };
    explicit Switcher(Fields fields, QWidget* parent = nullptr)
        : SwitcherBase(kit::optionLabels(fields.options), kit::optionIndex(fields.options, fields.selected),
                       fields.height, parent),
          _f(std::move(fields))
    {
        _tapped = [this](int i) { kit::tapOption(_f.options, _f.onChanged, i); };
    }
    void setSelected(const T& value)
    {
        _f.selected = value;
        setSelectedIndex(kit::optionIndex(_f.options, value));
    }

private:
    Fields _f;
};

// A list row that opens one path: drawn as the open one while the nearest Opener shows that
// path, and built again under its title when the signed-in user changes.
class OpenRow : public kit::VeRow {
    Q_OBJECT
public:
    ~OpenRow() override;
    virtual QString path() const = 0;
    const QString& me() const { return _me; }

protected:
    OpenRow(kit::VeRowFields fields, QWidget* parent);
    // Call at the end of the subclass's constructor.
    void start();
    // Fills chips() for the current me(); called again on every change of the user or theme.
    virtual void build() = 0;
    QWidget* chips() const { return _chips; }
    // Empties chips() and gives its column.
    kit::foundation::ColLayout* clearChips();
    void showEvent(QShowEvent* event) override;

private:
    static kit::VeRowFields withChips(kit::VeRowFields& fields);
    void follow();
    void rebuild();
    void followOpener();

    QWidget* _chips;
    QString _me;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<kit::Opener> _opener;
    bool _built = false;
};

// One task: its round lamp, the title, the tags and the notes; a tap opens "/task/<id>".
class TaskRow : public OpenRow {
    Q_OBJECT
public:
    struct Fields {
        api::models::TaskCard task = {};
        bool showOwner = false;
        bool showProject = false;
        bool showChecker = false;
    };
    explicit TaskRow(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    QString path() const override;
    kit::StatusLamp* lamp() const { return _lamp; }
    // The tags and notes as shown, in order.
    QList<QWidget*> tags() const;
    QList<Fact*> notes() const;

protected:
    void build() override;

private:
    TaskRow(Fields fields, kit::StatusLamp* lamp, QWidget* parent);

    Fields _f;
    kit::StatusLamp* _lamp;
    QPointer<QWidget> _tags; // made again by every build
};

// The groups one under another (22 apart): a GroupTitle with the count, then the group's rows
// in a list card; an empty note ("No open tasks." unless told) when no group has a task.
class TaskGroups : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<api::models::TaskCard> tasks = {};
        QString myId = {};
        bool showPerson = false;
        bool showProject = false;
        std::optional<QString> emptyText = {};
    };
    explicit TaskGroups(Fields fields, QWidget* parent = nullptr);
};

} // namespace pieces
