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

} // namespace korvex::test
