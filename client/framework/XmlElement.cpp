#include "client/framework/XmlElement_p.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

// The element just started, with its children up to its end.
XmlElement readElement(QXmlStreamReader& reader)
{
    XmlElement element;
    element.name = reader.name().toString();
    element.attributes = reader.attributes();
    while (reader.readNextStartElement())
        element.children.push_back(readElement(reader));
    return element;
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
        if (reader.readNext() == QXmlStreamReader::StartElement)
            document.children.push_back(readElement(reader));
    }
    if (reader.hasError())
        return false;
    root = std::move(document);
    return true;
}
