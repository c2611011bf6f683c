#include "vexel/core/props/FileToPropSAX.h"

#include <Poco/Exception.h>
#include <Poco/SAX/Attributes.h>
#include <Poco/SAX/ContentHandler.h>
#include <Poco/SAX/InputSource.h>
#include <Poco/SAX/Locator.h>
#include <Poco/SAX/SAXParser.h>
#include <Poco/SAX/XMLReader.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quelm/Files.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel {

namespace {

Quelm::WString FromU8(std::string_view text)
{
    Quelm::WString out;
    Quelm::U8ToU16(text, out);
    return out;
}

} // namespace

// Open elements and the finished children of each sit in one list in
// document order; an element's children are moved into it, into a vector of
// their exact size, when it ends. The character data of all open elements
// shares one buffer the same way. Neither list shrinks, so after the first
// few elements a node costs no more than the allocations of its own strings.
class SAXContentHandler : public Poco::XML::ContentHandler {
public:
    // `refused` tells the nesting refusal apart from the handler's other
    // failures, which reach the caller as "Vexel::unknown".
    SAXContentHandler(Property& root, bool& refused) : root_(root), refused_(refused) {}

    void setDocumentLocator(const Poco::XML::Locator* loc) override { locator_ = loc; }

    void startDocument() override
    {
        root_.Clear();
        nodes_.clear();
        stack_.clear();
        text_.clear();
    }

    void endDocument() override {}

    void startElement(const Poco::XML::XMLString& /*uri*/, const Poco::XML::XMLString& /*localName*/,
                      const Poco::XML::XMLString& qname, const Poco::XML::Attributes& attributes) override
    {
        if (stack_.size() >= Quelm::GetLimits().elementNesting) {
            const int line = locator_ != nullptr ? locator_->getLineNumber() : 0;
            refused_ = true;
            Raise(wrongFormat, "Zorvane::Vexel::SAXContentHandler::startElement", 87, FromU8(qname), ToWString(line));
        }
        Property& node = nodes_.emplace_back();
        stack_.push_back(Open{nodes_.size() - 1, text_.size()});
        Quelm::U8ToU16(qname, node.Name);
        const int n = attributes.getLength();
        if (n > 0) {
            node.Attributes.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                node.Attributes.emplace_back(FromU8(attributes.getLocalName(i)), FromU8(attributes.getValue(i)));
        }
    }

    void endElement(const Poco::XML::XMLString& /*uri*/, const Poco::XML::XMLString& /*localName*/,
                    const Poco::XML::XMLString& qname) override
    {
        if (stack_.empty())
            Raise(wrongFormat, "Zorvane::Vexel::SAXContentHandler::endElement", 118, ToWString(qname));
        const Open top = stack_.back();
        if (top.text < text_.size()) {
            Quelm::U8ToU16(std::string_view(text_).substr(top.text), nodes_[top.node].Value);
            text_.resize(top.text);
        }
        Close(top.node);
        stack_.pop_back();
    }

    void characters(const Poco::XML::XMLChar ch[], int start, int length) override
    {
        if (length > 0 && !stack_.empty())
            text_.append(ch + start, static_cast<std::size_t>(length));
    }

    void ignorableWhitespace(const Poco::XML::XMLChar[], int, int) override {}
    void processingInstruction(const Poco::XML::XMLString&, const Poco::XML::XMLString&) override {}
    void startPrefixMapping(const Poco::XML::XMLString&, const Poco::XML::XMLString&) override {}
    void endPrefixMapping(const Poco::XML::XMLString&) override {}
    void skippedEntity(const Poco::XML::XMLString&) override {}

    // After a failure: what was read goes into the root, the elements still
    // open without their character data.
    void Abandon() noexcept
    {
        try {
            while (!stack_.empty()) {
                Close(stack_.back().node);
                stack_.pop_back();
            }
        } catch (...) {
            // Out of memory on the way out; the caller drops the tree anyway.
        }
    }

private:
    struct Open {
        std::size_t node; // in nodes_
        std::size_t text; // where its character data starts in text_
    };

    void Close(std::size_t at)
    {
        Property& node = nodes_[at];
        const std::size_t first = at + 1;
        if (first < nodes_.size()) {
            node.Subs.reserve(nodes_.size() - first);
            for (std::size_t i = first; i < nodes_.size(); ++i)
                node.Subs.push_back(std::move(nodes_[i]));
            nodes_.resize(first);
        }
        if (at == 0) {
            root_ = std::move(node);
            nodes_.clear();
        }
    }

    const Poco::XML::Locator* locator_ = nullptr;
    Property& root_;
    bool& refused_;
    std::vector<Property> nodes_;
    std::vector<Open> stack_;
    std::string text_;
};

void FileToPropSAX(const Quelm::WString& path, Property& root)
{
    std::string systemPath;
    std::ifstream stream;
    struct stat info {};
    // A folder opens as a stream here but not on the platforms the files
    // come from; it is no file either way.
    if (Quelm::TryToSystemPath(path, systemPath) && ::stat(systemPath.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        stream.open(systemPath, std::ios::in);
    if (!stream.is_open())
        Raise(fileOpen, "Zorvane::Vexel::FileToPropSAX", 52, path);
    bool refused = false;
    SAXContentHandler handler(root, refused);
    try {
        Poco::XML::InputSource source(stream);
        Poco::XML::SAXParser parser;
        parser.setFeature(Poco::XML::XMLReader::FEATURE_NAMESPACES, true);
        parser.setFeature(Poco::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
        // An options file never needs outside content; loading it would let
        // a file read other files or reach the network.
        parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
        parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
        parser.setContentHandler(&handler);
        parser.parse(&source);
    } catch (const Quelm::Errors& e) {
        handler.Abandon();
        if (refused)
            Quelm::Raise(e);
        Raise(unknown, "Zorvane::Vexel::FileToPropSAX", 81);
    } catch (const Poco::Exception& e) {
        handler.Abandon();
        Raise(wrongFormat, "Zorvane::Vexel::FileToPropSAX", 78, ToWString(e.displayText()));
    } catch (...) {
        handler.Abandon();
        Raise(unknown, "Zorvane::Vexel::FileToPropSAX", 81);
    }
}

} // namespace Zorvane::Vexel
