#pragma once

#include <QString>

namespace korvex {

// A list of text rows. How a row's text is split into the list's columns is the list's
// own business (the server list shows "<Nr>;<Name>" in two columns); rowText gives it back whole.
class ListBox {
public:
    virtual ~ListBox() = default;
    virtual void clear() = 0;
    virtual void addRow(const QString& text) = 0;
    virtual int rowCount() const = 0;
    // Rows count from 0.
    virtual bool isRowSelected(int row) const = 0;
    virtual QString rowText(int row) const = 0;
};

} // namespace korvex
