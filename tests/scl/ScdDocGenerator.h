#pragma once
// SCD-like documents for the comparisons of the single-scan readings with the tree readings:
// roots of several names and prefixes, IEDs with and without the SCL namespace's prefixes, their
// attributes holding references, blanks and Chinese, padding sections, comments, instructions and
// CDATA; now and then a fault XML forbids, and bytes changed at random.
#include <random>
#include <string>

namespace scdgen {

class ScdDocGenerator {
public:
    explicit ScdDocGenerator(std::uint32_t seed) : rng_(seed) {}

    int Pick(int n) { return n > 1 ? std::uniform_int_distribution<int>(0, n - 1)(rng_) : 0; }

    // A document; gbkText: only characters GBK holds, so that it can be written in GBK.
    std::string Document(bool gbkText) {
        gbkText_ = gbkText;
        std::string s;
        if (Pick(4))
            s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        s += Misc();
        static const char* const kRoots[] = {"SCL", "SCL", "SCL", "s:SCL", "Other", "scl"};
        const std::string root = kRoots[Pick(6)];
        s += "<" + root;
        if (root == "s:SCL" || Pick(3) == 0)
            s += " xmlns:s=\"http://www.iec.ch/61850/2003/SCL\"";
        if (Pick(2))
            s += " xmlns=\"http://www.iec.ch/61850/2003/SCL\"";
        if (Pick(2))
            s += " xmlns:p=\"http://www.iec.ch/61850/2003/SCL\"";
        s += " xmlns:x=\"urn:x\" xmlns:rScl=\"urn:r\" version=\"" + Value() + "\">";
        const int children = Pick(8);
        for (int i = 0; i < children; ++i) {
            s += Misc();
            s += Child(root);
        }
        s += "</" + root + ">" + Misc();
        return s;
    }

    // A few bytes changed: inserted markup or faults, or bytes taken away.
    std::string Mutate(std::string s) {
        static const char* const kInserts[] = {
            "<",        "&",         "]]>",  "--",   "</a>",     "'",        "\"",
            ">",        "&#0;",      "&zz;", "\x01", " b=\"1\"", "<a:b:c/>", "<IED name=\"n\"/>",
            "<!--x-->", "<![CDATA[", "?>",   "\xFF", "\xE4\xBF"};
        const int changes = 1 + Pick(2);
        for (int c = 0; c < changes && !s.empty(); ++c) {
            const std::size_t at = static_cast<std::size_t>(Pick(static_cast<int>(s.size())));
            if (Pick(3) == 0)
                s.erase(at, 1 + static_cast<std::size_t>(Pick(4)));
            else
                s.insert(at, kInserts[Pick(sizeof kInserts / sizeof *kInserts)]);
        }
        return s;
    }

    // An attribute value: text, references (a long character reference too), blanks of every
    // kind and Chinese.
    std::string Value() {
        static const char* const kPieces[] = {
            "abc",    "保护",   "测控装置", "&amp;",    "&lt;",       "&gt;",
            "&quot;", "&apos;", "&#20108;", "&#x4E8C;", "&#65;",      "\t",
            "\r\n",   "\n",     "\r",       " ",        "a&amp;b",    "&#x00000004E8C;",
            "ä",      "µ²",     "😀",        "&#xA;",    "&#13;&#10;", "x y z",
            "/",      "'",      "&#xFFFD;"};
        std::string v;
        const int pieces = Pick(4);
        for (int i = 0; i < pieces; ++i) {
            int k = Pick(sizeof kPieces / sizeof *kPieces);
            if (gbkText_ && k >= 18 && k <= 20)
                k = 1;
            if (k == 25)
                v += "&apos;";
            else
                v += kPieces[k];
        }
        return v;
    }

private:
    std::string Misc() {
        static const char* const kMisc[] = {"", "", "\n", "<!-- 注释 -->", "<?pi data?>", "\n  "};
        return kMisc[Pick(6)];
    }

    std::string IedAttrs() {
        std::string s;
        static const char* const kNames[] = {"name", "type", "rScl:uri", "desc", "manufacturer", "x:name"};
        const int first = Pick(3);
        const int count = Pick(5);
        for (int i = 0; i < count; ++i) {
            const char quote = Pick(2) ? '"' : '\'';
            std::string value = Value();
            if (quote == '\'')
                for (std::size_t k; (k = value.find('\'')) != std::string::npos;)
                    value.replace(k, 1, "&apos;");
            s += std::string(Pick(6) ? " " : "\n\t") + kNames[(first + i) % 6] + "=" + quote + value + quote;
        }
        return s;
    }

    std::string Padding(int depth) {
        if (depth > 6 || Pick(3) == 0)
            return Pick(2) ? "<P a=\"" + Value() + "\"/>" : "text &amp; more";
        std::string s = "<P n=\"" + std::to_string(depth) + "\">";
        const int items = Pick(4);
        for (int i = 0; i < items; ++i) {
            const int k = Pick(6);
            if (k < 3)
                s += Padding(depth + 1);
            else if (k == 3)
                s += "<![CDATA[<IED name=\"no\"/> & ]]>";
            else if (k == 4)
                s += "<!-- <IED/> -->";
            else
                s += "<IED name=\"deep\"/>";
        }
        return s + "</P>";
    }

    std::string Child(const std::string& root) {
        static const char* const kNames[] = {"IED",
                                             "IED",
                                             "IED",
                                             "p:IED",
                                             "x:IED",
                                             "q:IED",
                                             "ied",
                                             "s:IED",
                                             "Header",
                                             "Substation",
                                             "Private",
                                             "Communication",
                                             "DataTypeTemplates",
                                             "SCL"};
        std::string name = kNames[Pick(sizeof kNames / sizeof *kNames)];
        if (name == "SCL" && root != "Other")
            name = "Substation";
        std::string s = "<" + name;
        if (name == "q:IED" || Pick(6) == 0)
            s += Pick(4) ? " xmlns:q=\"http://www.iec.ch/61850/2003/SCL\"" : " xmlns:q=\"urn:q\"";
        if (name.find("IED") != std::string::npos)
            s += IedAttrs();
        if (Pick(4) == 0)
            return s + "/>";
        s += ">";
        if (name == "SCL") {
            for (int i = 0; i < 2; ++i)
                s += Child("nested");
        } else {
            const int items = Pick(3);
            for (int i = 0; i < items; ++i)
                s += Padding(1);
        }
        return s + "</" + name + ">";
    }

    std::mt19937 rng_;
    bool gbkText_ = false;
};

} // namespace scdgen
