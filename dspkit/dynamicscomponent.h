// DynamicsComponent: one dynamics processor of a mixer channel (gate, compressor) in the panel's
// mirrored tree. Its class data says which of its parameters are the thresholds, ratios, knee,
// gain and on/off switch; the dynamics view reads and changes them through IDynamicsEditor and
// hears of changes through one coalesced "dynamicsChanged" per idle tick while it is attached.
//
// Owned by its tree; main thread only.
#pragma once

#include "dspkit/idisplaycomponent.h"
#include "dspkit/idynamicseditor.h"

#include "componenttree/client/remotecomponent.h"

namespace DSPKit
{

class DynamicsComponent : public Vantorin::QX::RemoteComponent,
                          public IDynamicsEditor,
                          public IDisplayComponent
{
    ZYK_DECLARE_CLASS(DynamicsComponent, Vantorin::QX::RemoteComponent)

    static constexpr int32 kRoleCount = 3;

    explicit DynamicsComponent(const Zyk::String& name = Zyk::String());
    // The settings, with the roles found again among the copy's own parameters by name.
    DynamicsComponent(const DynamicsComponent& other);
    Object* clone() const override { return new DynamicsComponent(*this); }

    // Enters the class under its name into the component model's class registry.
    static void registerComponentClass();
    // Type names without regard to case; anything else gives the compressor.
    static int32 typeFromName(const Zyk::String& name);

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(RemoteComponent)

    void setClassData(const Zyk::Attributes& classData) override;
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "CurveDisplay", "CurveMicroDisplay" and "CurveSelectDisplay": the curve view in its mode;
    // any other name gives no view.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    void onIdle() override;

    // IDynamicsEditor
    void editGain(bool) override {}
    void editRatio(bool begin, int32 index) override;
    void editThreshold(bool begin, int32 index) override;
    void editKnee(bool begin) override;
    void setGain(float) override {}
    void setRatio(float value, int32 index) override;
    void setThreshold(float value, int32 index) override;
    void setKnee(float value) override;
    float getGain() override { return 0.0f; }
    float getRatio(int32 index) override;
    float getThreshold(int32 index) override;
    float getKnee() override;
    bool isActive() override;
    int32 getDynamicsType() override { return dynamicsType; }
    float getInputLevel() override { return -1000.0f; }
    bool hasLinkedHandle() override { return false; }
    bool hasGainHandle() override { return false; }
    void getThresholdRange(float& min, float& max) override;

    // IDisplayComponent
    void addDisplay() override { ++displayCount; }
    void removeDisplay() override { --displayCount; }

private:
    // In the order of the class data's keys: base, low and high ratio; root, low-mid and
    // mid-high threshold; gain; knee; active. Borrowed from the component's own parameters.
    enum Role : int32
    {
        kBaseRatio = 0,
        kRootThreshold = 3,
        kGainRole = 6,
        kKneeRole = 7,
        kActiveRole = 8,
        kRoleSlots = 9
    };
    Zyk::IParameter* roles[kRoleSlots] = {};
    int32 displayCount = 0;
    int32 dynamicsType = kCompressor;
    bool changed = false;

    bool isDynamicsParameter(Zyk::IUnknown* subject) const;
    // The role of a ratio or threshold index 0-2; null outside.
    Zyk::IParameter* roleAt(int32 first, int32 index) const;
};

} // namespace DSPKit
