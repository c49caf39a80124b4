#pragma once

#include "ui/ModalShow.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace korvex {

// ModalShow over a dialog made anew for every show: the maker builds the dialog (and
// runs its load); the show runs its event loop and destroys it once it is closed.
class QtModalShow final : public ModalShow {
public:
    using Maker = std::function<std::unique_ptr<QDialog>()>;

    explicit QtModalShow(Maker make);

    void showModal() override;

private:
    Maker m_make;
};

} // namespace korvex
