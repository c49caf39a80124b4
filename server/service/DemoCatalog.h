#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed word lists of the demo company (display form; the generator stores them
// in the 7-bit form). A garden and DIY store in Munich.
namespace korvexd::demo {

struct SubGroup {
    qint64 ugrp;
    QString name;
    QStringList products;
    int attributesA; // indexes into attributeSets()
    int attributesB;
};

struct MainGroup {
    qint64 hgrp;
    QString name;
    qint64 abtnr;
    QString supplierTrade; // what a supplier of this group calls its business
    QList<SubGroup> subGroups;
};

struct Department {
    qint64 abtnr;
    QString name;
    qint64 habtnr;
};

struct Place {
    QString plz;
    QString ort;
};

const QList<MainGroup>& mainGroups();
const QList<QStringList>& attributeSets();
const QList<Department>& departments();
const QStringList& surnames();
const QStringList& firstNames();
const QStringList& customerTrades(); // "Bäckerei", "Malerbetrieb", ...
const QStringList& streets();
const QList<Place>& domesticPlaces();
const QList<Place>& euPlaces();
const QList<Place>& foreignPlaces(); // outside the EU

} // namespace korvexd::demo
