/*
 * Keeps a window's caption, visibility and busy flag in public fields. unload() only counts calls
 * and leaves visibility as it is.
 */
#include "FakeForm.h"

namespace korvex::test {

QString FakeForm::caption() const
{
    return title;
}

void FakeForm::setCaption(const QString& caption)
{
    title = caption;
}

bool FakeForm::isVisible() const
{
    return visible;
}

void FakeForm::unload()
{
    ++unloadCount;
}

void FakeForm::setBusy(bool value)
{
    busy = value;
}

} // namespace korvex::test
