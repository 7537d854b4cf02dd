#pragma once
// The row of one project in a list of projects: name and kind, the client, how far the plan
// has come and, in one status chip with a short note, what most needs attention. A tap opens
// "/project/<id>". Follows the signed-in user and the owner flag.
//
//   card->add(new ProjectCard({.project = p}));
#include "api/models/projects.h"
#include "kit/foundation/pressable.h"
#include "kit/status.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace platform::state {
class ConsumerRef;
}

namespace pieces {

namespace project_card {

// The chip and its note: the first rule that applies; no chip for a project with steps done
// and none working or waiting.
struct Attention {
    std::optional<kit::Lamp> chip;
    QString note;
    bool operator==(const Attention&) const = default;
};
Attention attentionOf(const api::models::Project& project, const QString& myId, bool isOwner);

// Steps wait for the signed-in user's check: a named checker who is the user, or no checker
// and the user is the owner.
bool mineToCheck(const api::models::Project& project, const QString& myId, bool isOwner);

// The owner's warning: the client's order not received on a project still running.
bool showsPoWarning(const api::models::Project& project, bool isOwner);

} // namespace project_card

class ProjectCard : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Fields {
        api::models::Project project = {};
    };
    explicit ProjectCard(Fields fields, QWidget* parent = nullptr);
    ~ProjectCard() override;

    const Fields& fields() const { return _f; }
    // The status chip with the note beside it (wrapping under it when there is no room).
    static QWidget* _note(QWidget* chip, const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void build();

    Fields _f;
    QString _me;
    bool _owner = false;
    bool _built = false;
    QWidget* _content = nullptr;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

} // namespace pieces
