#include "client/framework/XmlElement_p.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

// The element just started, with its children up to its end; false once an
// element lies deeper than XmlElement::kMaxDepth levels (each level is a
// call, so the limit bounds the stack).
bool readElement(QXmlStreamReader& reader, int depth, XmlElement& element)
{
    if (depth > XmlElement::kMaxDepth)
        return false;
    element.name = reader.name().toString();
    element.attributes = reader.attributes();
    while (reader.readNextStartElement()) {
        element.children.emplace_back();
        if (!readElement(reader, depth + 1, element.children.back()))
            return false;
    }
    return true;
}

} // namespace

const XmlElement* XmlElement::firstChild(const QString& childName) const
{
    for (const XmlElement& child : children) {
        if (child.name == childName)
            return &child;
    }
    return nullptr;
}

bool readXmlDocument(const QByteArray& text, XmlElement& root)
{
    QXmlStreamReader reader(text);
    XmlElement document;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        document.children.emplace_back();
        if (!readElement(reader, 1, document.children.back()))
            return false;
    }
    if (reader.hasError())
        return false;
    root = std::move(document);
    return true;
}
