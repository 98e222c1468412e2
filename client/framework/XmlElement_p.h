#pragma once

#include <QString>
#include <QXmlStreamAttributes>

#include <vector>

class QByteArray;

// An element of a small XML document read whole, attributes and children in
// document order (framework-internal).
struct XmlElement {
    QString name;
    QXmlStreamAttributes attributes;
    std::vector<XmlElement> children;

    // How deep elements may nest; a deeper document is refused.
    static constexpr int kMaxDepth = 64;

    // The first child element of that name, or null.
    const XmlElement* firstChild(const QString& childName) const;
};

// Reads the document into root, whose children are its top-level elements;
// false when the text is not well-formed XML or nests deeper than kMaxDepth.
bool readXmlDocument(const QByteArray& text, XmlElement& root);
