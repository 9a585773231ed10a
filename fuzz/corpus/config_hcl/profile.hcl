development {
  dsn             = "https://appliances.example.com/alpha"
  admintoken      = "ADMIN-TOKEN"
  superadmintoken = "SUPERADMIN-TOKEN"
  mfrtoken        = "MANUFACTURER-TOKEN"
}
