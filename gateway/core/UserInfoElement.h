#pragma once
// A contact with search data: an ICQ search request or one of its hits.
#include "ContactElement.h"

#include <string>

class CUserInfoElement : public CContactElement {
public:
    static constexpr int kFieldLimit = 50;

    CUserInfoElement();

    // Each keeps the first 50 bytes of a longer text.
    void setFirstName(std::string firstName);
    void setLastName(std::string lastName);
    void setEmail(std::string email);
    void setAge(int age) { age_ = age; }
    void setGender(int gender) { gender_ = gender; }

    std::string getFirstName() const { return firstName_; }
    std::string getLastName() const { return lastName_; }
    std::string getEmail() const { return email_; }
    int getAge() const { return age_; }
    int getGender() const { return gender_; }

private:
    std::string firstName_;
    std::string lastName_;
    std::string email_;
    int age_ = 0;
    int gender_ = 0;
};
