#pragma once
// A record of every toast shown while it lives, in order, taken as each one appears. A toast
// stays up 4 s, which the screens' time scale makes 80 ms: a wait that looks at the screen can
// miss it on a loaded machine, a wait on the record cannot.
//
//   test::ToastLog toasts;
//   ... click "Save" ...
//   ASSERT_TRUE(toasts.waitFor("Saved"));
//   EXPECT_EQ(toasts.texts(), QStringList{"Saved"});
#include <QObject>
#include <QString>
#include <QStringList>

namespace test {

class ToastLog : public QObject {
public:
    ToastLog();
    ~ToastLog() override;

    // Every toast shown so far, oldest first.
    QStringList texts() const { return _texts; }
    // The newest toast shown; empty when none was.
    QString last() const { return _texts.isEmpty() ? QString() : _texts.last(); }
    // Waits until a toast reading `text` is shown that no earlier waitFor took, and takes it, so
    // that the same message shown twice is waited for twice.
    bool waitFor(const QString& text, int ms = 5000);
    // Forgets what was shown.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList _texts;
    qsizetype _taken = 0; // texts before this were taken by waitFor, or cleared
};

} // namespace test
