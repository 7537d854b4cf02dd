#pragma once
// A small form of several fields in a sheet, sent with the caller's own request:
//
//   QList<pieces::Ask> fields{{.key = "title", .label = "Name", .initial = step.title},
//                             {.key = "amount", .label = "Amount", .kind = pieces::AskKind::money}};
//   const bool saved = co_await pieces::askForm(this, "Save", std::move(fields), save, "Rename the step");
//
// The fields are a named local, never built inside the co_await expression: g++ 12 destroys
// aggregate temporaries there twice.
//
// A piece, not a control of the kit: it reads typed amounts, shows days and catches the server's
// ApiError as the rest of the application does.
//
// The form checks nothing itself: it hands the answers to `submit` and stays open, busy, while
// it runs. An ApiError keeps it open and shows the server's messages under their fields (the
// rest in a red box); any other failure shows "Something went wrong on this screen." there.
// Success closes it with true; "Cancel" and every dismissal give false, also while a submit
// is under way (whose later success then changes nothing here).
#include "kit/sheets.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace pieces {

// The text kinds are typed (text, secret, number, money); the picked kinds hold a value.
enum class AskKind { text, secret, number, money, day, choice, toggle };

struct Ask {
    QString key = {}; // the answer's key, as a rule the request body's
    QString label = {};
    AskKind kind = AskKind::text;
    // A QString for the text kinds and choice, a QDate (or QDateTime) for day, a bool for toggle.
    QVariant initial = {};
    std::optional<QString> hint = {};                // for day: shown while no day is chosen
    std::optional<QString> note = {};                // a muted line under the field
    int lines = 1;                                   // text only: 2 or more makes it multi-line
    QList<std::pair<QString, QString>> choices = {}; // (value, label), for choice
    // Shown and answered only while the toggle or value under this key is true exactly when
    // the second element is.
    std::optional<std::pair<QString, bool>> showIf = {};
    // For day: the last day the picker offers; none: the picker's own.
    std::optional<QDate> lastDay = {};
};

// Receives the answers by key.
using Submit = std::function<QCoro::Task<>(QJsonObject answers)>;

struct AskFormOptions {
    std::optional<QString> about = std::nullopt;
};

QCoro::Task<bool> askForm(QWidget* context, QString submitLabel, QList<Ask> fields, Submit submit, QString title,
                          AskFormOptions options = {});

inline constexpr const char* kScreenWentWrong = "Something went wrong on this screen.";

} // namespace pieces
