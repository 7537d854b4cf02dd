#pragma once
// The Buying tab, one purchase request and the ask-to-buy form. Until their own work is built
// they show their title and what they were opened with.
#include <QWidget>
#include <QSet>
#include <QString>
#include <optional>

class PurchasesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchasesScreen(QWidget* parent = nullptr);
};

class PurchaseScreen : public QWidget {
    Q_OBJECT
public:
    // id: the purchase request
    explicit PurchaseScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};

class AskToBuyScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> project = std::nullopt; // the project
        QSet<QString> lines = {}; // the material lines to fill in
        std::optional<QString> edit = std::nullopt; // the purchase request being changed
    };
    explicit AskToBuyScreen(Args args, QWidget* parent = nullptr);

    const std::optional<QString>& project() const { return _project; }
    const QSet<QString>& lines() const { return _lines; }
    const std::optional<QString>& edit() const { return _edit; }

private:
    std::optional<QString> _project;
    QSet<QString> _lines;
    std::optional<QString> _edit;
};
