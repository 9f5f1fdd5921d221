// KVPermisssionsComponent ("DevicePermissions"): the panel's side of the permissions a mixer
// gives it. It keeps the last permission record and answers the skins' questions about it as
// properties ("all", "aux3", ...), unlocks the permissions page when the user types the mixer's
// access code (the mixer's string parameter "access_code", bound by the panel when the model
// has one) and lets the user change that code. The typed code never stays in its parameter.
//
// Created by the panel as its child; main thread only.
#pragma once

#include "Plugins/korviapanel/model/permissionrecord.h"
#include "framework/components/component.h"

namespace Vantorin::Quillon
{

class KVPermisssionsComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVPermisssionsComponent, Zyk::Component)

    static constexpr const char* kCommandCategory = "KVPermisssionsComponent";
    static constexpr int kMinCodeLength = 5;
    static constexpr int kMaxCodeLength = 25;

    static constexpr const char* kWrongCurrentCode =
        "The current code was entered incorrectly. Please try again.";
    static constexpr const char* kCodesDiffer = "The new codes do not match. Please try again.";
    static constexpr const char* kCodeTooShort =
        "The new code must contain five or more characters. Please try again.";
    static constexpr const char* kCodeTooLong =
        "The new code must contain 25 or fewer characters. Please try again.";
    static constexpr const char* kCodeChanged = "The access code has been successfully changed.";

    KVPermisssionsComponent();
    KVPermisssionsComponent(const KVPermisssionsComponent& other);
    ~KVPermisssionsComponent() override;

    Object* clone() const override { return new KVPermisssionsComponent(*this); }

    // Observes the mixer's access code (a previous one no longer); null unbinds.
    void bindAccessCode(Zyk::IParameter* parameter);
    Zyk::IParameter* getAccessCode() const { return accessCode; }
    // Keeps the record and signals "propertyChanged".
    void storeRecord(const PermissionRecord& newRecord);
    const PermissionRecord& getRecord() const { return record; }
    // "permissionsAccess" without telling the mixer; the typed code is cleared.
    void setAccessGranted(bool on);
    bool isAccessGranted() const;
    // The typed code equals the bound access code, letter case included.
    bool codeMatches() const;

    // The record's answers (PermissionRecord::answer), then the component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // "ChangeCodeOk" and "ChangeCodeCancel" of the category above.
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;
    // "Interceptor" and "SwipeInterceptor": the overlays over controls the panel may not use.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

    void changeCode();
    void cancelChangeCode();

private:
    PermissionRecord record;
    Zyk::IParameter* accessGranted = nullptr; // the component's own
    Zyk::IParameter* accessCode = nullptr;    // the mixer's; counted while bound

    void addParameters();
    Zyk::IParameter* own(const char* name) const;
    Zyk::String textOf(const char* name) const;
    void setText(const char* name, const Zyk::String& text, bool update);
    // The status text of a change attempt; empty when the change is made.
    const char* refusalOf(const Zyk::String& current, const Zyk::String& newCode,
                          const Zyk::String& confirm) const;
    void clearChangeFields();
};

} // namespace Vantorin::Quillon
