#pragma once

// xmlsec for the length of one signing or check. Its libraries stay loaded
// for the process (see LibraryPins), so a shutdown leaves nothing dangling.
// Throws std::runtime_error when xmlsec cannot start.
class TXmlSecSession {
public:
    TXmlSecSession();
    ~TXmlSecSession();
    TXmlSecSession(const TXmlSecSession &) = delete;
    TXmlSecSession &operator=(const TXmlSecSession &) = delete;
};
