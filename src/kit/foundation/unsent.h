#pragma once
// Unsent work: text typed into a field, or a choice made in a form, that has not been sent.
// It is what a layer would throw away if it closed now, and the only thing its discard question
// is about. A tick, a filter, a quick answer or a sheet whose request went out is not unsent.
//
//   _draft = new Draft(this);          // the form: its choices count, its send is once
//   ...a choice made in the form:      _draft->chose();   (the kit's pills and pickers do it)
//   ...the save succeeded:             _draft->sent(); wide::leave(this);
//
// Every text field holds a Work (kit/inputs.cpp) that is pending while its text differs from
// what the program last put there; a Draft is pending while a choice was made since it was
// made or sent. Once a form was sent, nothing under it is pending and its action buttons stay
// off.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kit::foundation {

namespace unsent {

// One holder of work, among the children of `holder`: pending() tells whether it holds
// something not sent.
class Work : public QObject {
    Q_OBJECT
public:
    Work(QWidget* holder, std::function<bool()> pending);
    QWidget* holder() const { return _holder; }
    bool pending() const;

private:
    QPointer<QWidget> _holder;
    std::function<bool()> _pending;
};

// True when anything under `root` (or `root` itself) holds unsent work.
bool under(const QWidget* root);

// A form: the widget that sends what is typed and chosen in it.
class Draft : public QObject {
    Q_OBJECT
public:
    explicit Draft(QWidget* form);

    // The nearest form at or above `w`, or nullptr.
    static Draft* of(const QWidget* w);
    // Marks a choice in the form that holds `w`, if any (outside a form a choice is no work).
    static void choseAt(const QWidget* w);

    QWidget* form() const { return qobject_cast<QWidget*>(parent()); }
    // A choice was made that is not sent yet.
    void chose();
    // Its choices differ from what was sent, as the form itself tells; replaces chose()'s mark.
    void setChoices(std::function<bool()> differ) { _differ = std::move(differ); }
    bool choicesPending() const;

    // The send succeeded: nothing in the form is unsent now, and it never sends again.
    void sent();
    bool isSent() const { return _sent; }

private:
    bool _chosen = false;
    bool _sent = false;
    std::function<bool()> _differ;
};

} // namespace unsent

} // namespace kit::foundation
  // namespace unsent
