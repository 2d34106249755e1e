/// <reference types="vite/client" />

// Deployment values, passed by the application's build step.
interface ImportMetaEnv {
  readonly VITE_RDK_PUBLIC_ACCESS_BASE_URL?: string;
  readonly VITE_RDK_BACKEND_PROJECT_URL?: string;
  readonly VITE_RDK_BACKEND_PUBLISHABLE_KEY?: string;
  readonly VITE_RDK_ACCOUNT_CLAIM_URL?: string;
  // "ON" when the development fallback is on (RDK_DEV_CHECKOUT_FALLBACK).
  readonly VITE_RDK_DEVELOPMENT_BUILD?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
