#include "scl/XmlCheck.h"

namespace scl {

XmlFault CheckXmlDocument(std::string_view bytes, bool gbk, XmlContext* root) {
    CXmlReader reader(bytes, gbk);
    reader.SetRootContext(root);
    if (reader.Finish() == CXmlReader::Event::Done)
        return {};
    return reader.Fault();
}

XmlFault CheckXmlElement(std::string_view bytes, bool gbk, const XmlContext& context) {
    CXmlReader reader(bytes, gbk, context);
    if (reader.Finish() == CXmlReader::Event::Done)
        return {};
    return reader.Fault();
}

} // namespace scl
