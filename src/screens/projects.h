#pragma once
// The Projects tab and the start-a-project form. Until their own work is built they show their
// title and what they were opened with.
#include <QWidget>
#include <QString>
#include <optional>

class ProjectsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsScreen(QWidget* parent = nullptr);
};

class StartProjectScreen : public QWidget {
    Q_OBJECT
public:
    // quotation: the quotation it starts from
    // internal: an internal project
    StartProjectScreen(std::optional<QString> quotation, bool internal, QWidget* parent = nullptr);

    const std::optional<QString>& quotation() const { return _quotation; }
    bool internal() const { return _internal; }

private:
    std::optional<QString> _quotation;
    bool _internal;
};
