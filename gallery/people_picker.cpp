// The people picker: several people with two chosen, and one person with a "none" row.
#include "gallery.h"
#include "sheet_page.h"

#include "pieces/people_picker.h"

#include <QLineEdit>

using namespace pieces;

namespace {

QList<api::models::Membership> members()
{
    const QList<std::pair<QString, QString>> people{{"u1", "Ravi Menon"},   {"u2", "Asha Iyer"},  {"u3", "Kiran Rao"},
                                                    {"u4", "Meera Pillai"}, {"u5", "Dev Sharma"}, {"u6", "Lata Nair"},
                                                    {"u7", "Sunil Das"}};
    QList<api::models::Membership> out;
    for (const auto& [id, name] : people) {
        api::models::Membership m;
        m.user.id = id;
        m.user.fullName = name;
        m.user.email = name.split(' ').first().toLower() + "@example.org";
        m.role = id == "u1" ? "owner" : "member";
        out.append(m);
    }
    return out;
}

} // namespace

GALLERY_PAGE(people_picker_many)
{
    return gallery::sheetPage("People picker, several", [](QWidget* w) {
        // The chosen ids are given as u3 then u1, against the order of the members. u7 is in the
        // member list and also in the hide set.
        gallery::leave(
            people_picker::pickPeople(w, "u1", members(), {"u3", "u1"}, "Who does it?",
                                      {.about = QString("They all get the task and its alerts."), .hide = {"u7"}}));
    });
}

GALLERY_PAGE(people_picker_one)
{
    return gallery::sheetPage("People picker, one", [](QWidget* w) {
        // Nobody is chosen at the start, and many is off, so this is the picker for a single
        // person.
        gallery::leave(people_picker::pickPeople(w, "u1", members(), {}, "Who checks it?",
                                                 {.many = false, .none = QString("Nobody checks it")}));
    });
}

GALLERY_PAGE(people_picker_search)
{
    return gallery::sheetPage("People picker, searched", [](QWidget* w) {
        gallery::leave(
            people_picker::pickPeople(w, "u1", members(), {"u2"}, "Who does it?", {.none = QString("Nobody")}));
        // The text is set one turn of the event loop after the picker is started. The field is
        // found by its object name from the window, since the sheet is not handed back here, and
        // if it is not found nothing happens. No name or email in members() contains "zz", so the
        // search matches nobody.
        QTimer::singleShot(0, w, [w] {
            if (auto* search = w->window()->findChild<QLineEdit*>("peoplePicker.search"))
                search->setText("zz");
        });
    });
}
