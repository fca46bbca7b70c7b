#pragma once

#include "aiservice/providers/ProviderError.h"

#include <QMetaType>
#include <QString>
#include <optional>

// Every failure of a provider request, as the rest of the system sees it (AIVendorService::ServiceError).
class ServiceError
{
public:
    // A failed provider exchange, with the provider it came from and its error held as is.
    struct VendorError
    {
        enum class Case
        {
            openAI,
            anthropic,
            ollama,
            gemini,
        };
        Case provider = Case::openAI;
        ProviderError error;

        // The user-facing text: "Unreachable", "Invalid API Key", "Insufficient Quota", ...
        QString errorDescription() const;

        bool operator==(const VendorError&) const = default;
    };

    enum class Case
    {
        vendorError,
        messageNotAvailable,
        missingAPIKey,
        missingServerURL,
    };

    // An unspecified failure, described as "Unreachable"; for Qt's meta-type system (signal spies, variants).
    ServiceError() = default;

    static ServiceError vendorError(VendorError error);
    static ServiceError vendorError(VendorError::Case provider, ProviderError error);
    static ServiceError messageNotAvailable();
    static ServiceError missingAPIKey();
    static ServiceError missingServerURL();

    Case kind() const { return m_case; }
    // Present exactly when kind() is vendorError.
    const std::optional<VendorError>& vendor() const { return m_vendor; }

    QString errorDescription() const;

    bool operator==(const ServiceError&) const = default;

private:
    ServiceError(Case kind, std::optional<VendorError> vendor);

    Case m_case = Case::vendorError;
    std::optional<VendorError> m_vendor;
};

Q_DECLARE_METATYPE(ServiceError)
Q_DECLARE_METATYPE(std::optional<ServiceError>)
