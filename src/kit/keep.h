#pragma once
// Keeping the person's place across a rebuild. Any code that takes widgets away and builds new
// ones in their place (a screen's rebuild after a change, a new form for the window's size, a
// section filled again) runs inside a keep::Place on the part it rebuilds:
//
//   keep::around(this, [this] { fillSections(); });
//
// Around it the place keeps:
// - every scroll area in the part and above it: its offset, anchored to the keyed item at the
//   top of its view, so that items added or taken away above the view move nothing;
// - the focused control, found again by its key (its own, or its nearest keyed parent's and
//   its way down from there), with its caret and selection; when it is gone, the focus goes to
//   its nearest kept neighbour in the part, never to the window's first control;
// - the text of fields that the rebuild made again (same setKey key, still empty).
// A widget's key is its "keepKey" property where set (keep::setKey), else its objectName.
//
// Places nest: an inner one inside a part an outer one keeps does nothing of its own. The
// kit runs every ConsumerRef's rebuild inside a place (keep::install) and holds back the
// rebuild of a component that stands in a hidden page or tab until it is shown again.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace kit {

namespace keep {

// Gives `w` a key that is unique in the window. A text field (or a widget holding one) with a
// key also keeps, while the program runs, what is typed in it until it is sent or cleared: a
// field made later with the same key (the screen moved into another layout) starts with it.
void setKey(QWidget* w, const QString& key);
// The key of `w`: its "keepKey" property, else its objectName; "" for none.
QString keyOf(const QWidget* w);
// Drops what was typed in the keyed fields under `root` (the person discarded it): a field
// made later with one of their keys starts empty.
void forgetTyped(const QWidget* root);

class Place {
public:
    // `offsets`: the same content moves into a new frame (the window changed form): each
    // scroll area goes back to its own offset rather than to its anchor.
    enum class Scrolls { anchored, offsets };
    explicit Place(QWidget* root, Scrolls scrolls = Scrolls::anchored);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // Puts everything back now and once more after the next layout pass. Called by the
    // destructor when not called before.
    void restore();

private:
    struct Scroll {
        QPointer<QAbstractScrollArea> area;
        QString path; // finds a scroll area made again
        int v = 0;
        int h = 0;
        QString anchor; // the keyed item at the top of the view; "" for none
        int offset = 0; // its top less the view's top
        int setV = -1;  // what the restore set, to tell a later move by someone else
        int setH = -1;
    };
    struct Text {
        QPointer<QWidget> editor;
        QString field;    // the key of the field (nearest keyed widget at or above the editor)
        QString draftKey; // its setKey key, if any
        QString text;
    };
    struct Focus {
        QPointer<QWidget> widget;
        QString path;
        int anchor = -1; // caret and selection of a text input
        int position = -1;
        bool keyboard = false;       // came from the keyboard: the focus ring shows again
        std::vector<QString> before; // kept neighbours, nearest first
        std::vector<QString> after;
    };

    void save();
    void restoreScrolls();
    static void apply(std::vector<Scroll>& scrolls, bool later);
    void restoreTexts();
    void restoreFocus();

    QPointer<QWidget> _root;
    bool _inert = false;
    bool _offsets = false;
    bool _restored = false;
    std::vector<Scroll> _scrolls;
    std::vector<Text> _texts;
    std::optional<Focus> _focus;
    QPointer<QObject> _parker; // moves the focus onto the part when its control is hidden
};

// Runs `rebuild` inside a Place on `root`.
void around(QWidget* root, const std::function<void()>& rebuild);

// Installs the container's rebuild hook: every ConsumerRef rebuild of a widget runs inside a
// Place, and waits while the widget stands under a hidden page or tab.
void install();

} // namespace keep

} // namespace kit
  // namespace keep
