#pragma once

#include <QString>
#include <QStringList>

namespace korvex {

// Finding and starting other programs of the system (the about box's system information).
class SystemPrograms {
public:
    virtual ~SystemPrograms() = default;
    // The full path of an executable found on the search path; empty when there is none.
    virtual QString findExecutable(const QString& name) const = 0;
    // Starts the program without waiting for it; false when it could not be started.
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
    // The desktop the program runs on ($XDG_CURRENT_DESKTOP, e.g. "GNOME", "KDE"); may be empty.
    virtual QString desktop() const = 0;
};

} // namespace korvex
